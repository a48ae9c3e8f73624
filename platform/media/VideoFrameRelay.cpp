/*
 * Carries pictures from any thread to a main-thread callback through one slot guarded by a mutex.
 * The picture that finds no job pending posts one; later ones only overwrite the slot until that
 * job empties it. The input closures share ownership of the state, so they outlive the relay.
 */
#include "platform/media/VideoFrameRelay.h"

#include <QPointer>

#include <mutex>

#include "platform/foundation/Dispatch.h"

namespace platform {

struct VideoFrameRelay::State {
  std::mutex mutex;
  QImage latest;
  qint64 latestPosition = -1;
  bool posted = false;
  bool detached = false;
  std::function<void(const QImage&, qint64)> deliver;  // main thread only
  QPointer<const QObject> owner;  // made and read on the main thread only

  // Any thread.
  static void onFrame(const std::shared_ptr<State>& state, const QImage& image, qint64 positionMs) {
    if (image.isNull()) return;
    {
      std::lock_guard lock(state->mutex);
      if (state->detached) return;
      state->latest = image;
      state->latestPosition = positionMs;
      // Pictures at 0, 40 and 80 ms arriving before the job runs give one delivery, at 80.
      if (state->posted) return;
      state->posted = true;
    }
    Dispatch::main([state] {
      QImage next;
      qint64 position = -1;
      {
        std::lock_guard lock(state->mutex);
        next = std::move(state->latest);
        state->latest = QImage();
        position = state->latestPosition;
        // Cleared under the lock that empties the slot, so a picture arriving during deliver posts
        // its own job.
        state->posted = false;
        if (state->detached) return;
      }
      // Called with the lock released, since deliver may call detach, which takes the same
      // non-recursive mutex.
      if (state->owner && !next.isNull()) state->deliver(next, position);
    });
  }
};

VideoFrameRelay::VideoFrameRelay(const QObject* owner, std::function<void(const QImage&, qint64)> deliver)
    : state_(std::make_shared<State>()) {
  state_->owner = owner;
  state_->deliver = std::move(deliver);
}

std::function<void(const QImage&)> VideoFrameRelay::input() const {
  return [state = state_](const QImage& image) { State::onFrame(state, image, -1); };
}

std::function<void(const QImage&, qint64)> VideoFrameRelay::positionedInput() const {
  return [state = state_](const QImage& image, qint64 positionMs) { State::onFrame(state, image, positionMs); };
}

void VideoFrameRelay::detach() {
  std::lock_guard lock(state_->mutex);
  state_->detached = true;
  state_->latest = QImage();
}

}  // namespace platform
