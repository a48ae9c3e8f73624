#include "platform/media/VideoFrameRelay.h"

#include <QPointer>
#include <QTransform>
#include <QVideoFrame>
#include <QVideoSink>

#include <mutex>

#include "platform/foundation/Dispatch.h"

namespace platform {

struct VideoFrameRelay::State {
  std::mutex mutex;
  QImage latest;
  bool posted = false;
  bool detached = false;
  std::function<void(const QImage&)> deliver;  // main thread only
  QPointer<const QObject> owner;  // made and read on the main thread only

  // Any thread.
  static void onFrame(const std::shared_ptr<State>& state, const QVideoFrame& frame) {
    if (!frame.isValid()) return;
    QImage image = frame.toImage();
    if (image.isNull()) return;
    if (frame.rotationAngle() != QVideoFrame::Rotation0)
      image = image.transformed(QTransform().rotate(int(frame.rotationAngle())));
    {
      std::lock_guard lock(state->mutex);
      if (state->detached) return;
      state->latest = std::move(image);
      if (state->posted) return;
      state->posted = true;
    }
    Dispatch::main([state] {
      QImage next;
      {
        std::lock_guard lock(state->mutex);
        next = std::move(state->latest);
        state->latest = QImage();
        state->posted = false;
        if (state->detached) return;
      }
      if (state->owner && !next.isNull()) state->deliver(next);
    });
  }
};

VideoFrameRelay::VideoFrameRelay(const QObject* owner, std::function<void(const QImage&)> deliver)
    : state_(std::make_shared<State>()) {
  state_->owner = owner;
  state_->deliver = std::move(deliver);
}

void VideoFrameRelay::attach(QVideoSink& sink) {
  // Direct: the picture is made on the decoder's thread, never on the main one.
  connection_ = QObject::connect(&sink, &QVideoSink::videoFrameChanged, &sink,
                   [state = state_](const QVideoFrame& frame) { State::onFrame(state, frame); },
                   Qt::DirectConnection);
}

void VideoFrameRelay::detach() {
  QObject::disconnect(connection_);
  std::lock_guard lock(state_->mutex);
  state_->detached = true;
  state_->latest = QImage();
}

}  // namespace platform
