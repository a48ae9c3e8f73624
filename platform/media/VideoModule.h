#pragma once
// Video decoding as a loadable module: GStreamer, its plugin registry and the decoders behind
// it, none of which a launch needs before its first picture. The module builds each clip's
// pipeline itself (file, demuxer, one video decoder on a bounded number of threads, colour
// conversion, a sink handing out pictures), with no audio branch at all: the clips are muted.
// Qt's value types (QImage, QString) cross between the module and the program; no QObject
// does. Everything here blocks and is called off the main thread (the video player's queue).

#include <QImage>
#include <QSize>
#include <QString>

#include <functional>
#include <memory>

namespace platform::videomodule {

struct PipelineEvents {
  // Each picture as it is due (and the one a pause or a seek settles on), upright, with its
  // place in the clip in milliseconds; on a streaming thread.
  std::function<void(const QImage& picture, qint64 positionMs)> frame;
  // The clip has played to its end; any thread.
  std::function<void()> ended;
  // The clip cannot be played on; any thread.
  std::function<void(const QString& error)> error;
};

// One clip's pipeline. Made, driven and destroyed on one thread at a time.
class Pipeline {
 public:
  // Stops the pipeline and waits for its threads.
  virtual ~Pipeline() = default;
  // Opens `file` paused at `startMs`: the first picture handed out is the one there. Pictures
  // come scaled to just cover `box` (in pixels) keeping their shape, or as the clip has them
  // when it is empty: a view then draws them as they are. False with `error` when the clip
  // cannot be opened (missing, unreadable, no picture, no decoder).
  virtual bool open(const QString& file, qint64 startMs, const QSize& box, QString* error) = 0;
  virtual void setPlaying(bool playing) = 0;
  // Moves to `positionMs`, to the frame that shows then; playing or paused stays as it was.
  virtual void seek(qint64 positionMs) = 0;
};

struct Module {
  std::unique_ptr<Pipeline> (*makePipeline)(PipelineEvents events);
  // The first picture of the clip in `file`, upright; null with `error` when it has none.
  QImage (*firstFrame)(const QString& file, QString* error);
  // Hands back to the system what pipelines let go of: their idle threads and freed memory.
  void (*trim)();
  // How many threads each pipeline's decoder may use.
  int decoderThreads;
};

// The one symbol the module exports.
inline constexpr const char* kEntryPoint = "pellora_video_module";
using EntryPoint = const Module* (*)();

// The module, loaded on first use; null with `error` when it cannot be. Any thread.
const Module* load(QString* error);

}  // namespace platform::videomodule
