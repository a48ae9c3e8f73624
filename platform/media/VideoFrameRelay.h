#pragma once
// Hands the pictures a video pipeline produces, on whatever thread it decodes, to the main
// thread, one at a time: a picture still waiting there is replaced by a newer one rather
// than queued behind it, so a slow main thread never builds a backlog.

#include <QImage>
#include <QObject>

#include <functional>
#include <memory>

namespace platform {

class VideoFrameRelay {
 public:
  // `deliver` runs on the main thread while `owner` lives, with each picture and its place in
  // its clip in milliseconds (-1 when it has none, as a camera's).
  VideoFrameRelay(const QObject* owner, std::function<void(const QImage&, qint64 positionMs)> deliver);
  ~VideoFrameRelay() { detach(); }
  VideoFrameRelay(const VideoFrameRelay&) = delete;
  VideoFrameRelay& operator=(const VideoFrameRelay&) = delete;
  // What the pipeline calls with each picture, from any thread; it may outlive the relay.
  std::function<void(const QImage&)> input() const;
  std::function<void(const QImage&, qint64 positionMs)> positionedInput() const;
  // Takes no more pictures; those still in flight are dropped.
  void detach();

 private:
  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace platform
