#pragma once
// Hands the frames a QVideoSink produces, on whatever thread its backend decodes, to the
// main thread as upright QImages, one at a time: a frame still waiting there is replaced
// by a newer one rather than queued behind it, so a slow main thread never builds a backlog.

#include <QImage>
#include <QObject>

#include <functional>
#include <memory>

class QVideoSink;

namespace platform {

class VideoFrameRelay {
 public:
  // `deliver` runs on the main thread while `owner` lives.
  VideoFrameRelay(const QObject* owner, std::function<void(const QImage&)> deliver);
  ~VideoFrameRelay() { detach(); }
  VideoFrameRelay(const VideoFrameRelay&) = delete;
  VideoFrameRelay& operator=(const VideoFrameRelay&) = delete;
  // Takes the frames of `sink` from now on (until the relay or the sink is gone).
  void attach(QVideoSink& sink);
  // Takes no more frames; those still in flight are dropped.
  void detach();

 private:
  struct State;
  std::shared_ptr<State> state_;
  QMetaObject::Connection connection_;
};

}  // namespace platform
