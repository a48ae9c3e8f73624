#pragma once
// Qt Multimedia as a loadable module: it brings the sound server's client and a dozen audio
// codec libraries with it, none of which a launch needs before its first picture. The video
// player and the camera load the module when they first start a pipeline. Qt types cross
// between the module and the program (both use the same Qt libraries); no QObject does.

#include <QImage>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>

namespace platform::mediamodule {

// Where a clip stands.
enum class Status { NoMedia, Loading, Loaded, Buffered, Ended, Invalid, Other };

struct PlaybackEvents {
  // Each decoded picture, upright, on the decoder's thread.
  std::function<void(const QImage&)> frame;
  // Main thread.
  std::function<void(Status)> status;
  std::function<void(const QString&)> error;
};

// One clip's pipeline. Main thread.
class Playback {
 public:
  virtual ~Playback() = default;
  virtual void setSource(const QUrl& file) = 0;  // empty: none
  virtual void play() = 0;
  virtual void pause() = 0;
  virtual void setPosition(qint64 ms) = 0;
  virtual qint64 position() const = 0;
  virtual Status status() const = 0;
  // Sound off attaches no audio output at all, so a machine without an audio device plays
  // the picture alone.
  virtual void setSound(bool on, float volume) = 0;
};

struct CaptureEvents {
  // Each viewfinder picture, upright, on the camera's thread.
  std::function<void(const QImage&)> frame;
  // Main thread.
  std::function<void(const QImage&)> captured;
  std::function<void(bool)> readyForCapture;
  std::function<void(const QString&)> error;
};

// The default camera with a still capture. Main thread.
class Capture {
 public:
  virtual ~Capture() = default;
  // False when the machine has no camera.
  virtual bool start() = 0;
  virtual void stop() = 0;
  virtual bool isReadyForCapture() const = 0;
  // False, with errorString(), when the still cannot be asked for.
  virtual bool capture() = 0;
  virtual QString errorString() const = 0;
};

struct Module {
  std::unique_ptr<Playback> (*makePlayback)(PlaybackEvents events);
  std::unique_ptr<Capture> (*makeCapture)(CaptureEvents events);
  bool (*hasVideoInput)();
};

// The one symbol the module exports.
inline constexpr const char* kEntryPoint = "pellora_media_module";
using EntryPoint = const Module* (*)();

// The module, loaded on first use; null with `error` when it cannot be. Main thread.
const Module* load(QString* error);

}  // namespace platform::mediamodule
