#include "platform/ui/ViewAnimation.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/Scheduler.h"

namespace platform {

QPointer<ViewAnimation> ViewAnimation::animate(QObject* owner, qint64 durationMs,
                                               std::function<void(qreal)> animations,
                                               std::function<void(bool)> completion) {
  if (!owner) return nullptr;
  return new ViewAnimation(owner, durationMs, std::move(animations), std::move(completion));
}

ViewAnimation::ViewAnimation(QObject* owner, qint64 durationMs, std::function<void(qreal)> animations,
                             std::function<void(bool)> completion)
    : QObject(owner),
      start_(Scheduler::shared().monotonicMs()),
      duration_(std::max<qint64>(0, durationMs)),
      animations_(std::move(animations)),
      completion_(std::move(completion)) {
  QPointer<ViewAnimation> self(this);
  timer_ = Scheduler::shared().repeating(kFrameMs, [self] {
    if (self) self->tick();
  });
}

ViewAnimation::~ViewAnimation() {
  if (timer_) timer_->invalidate();
}

qreal ViewAnimation::easeInOut(qreal p) {
  p = std::clamp<qreal>(p, 0, 1);
  return p < 0.5 ? 2 * p * p : 1 - std::pow(-2 * p + 2, 2) / 2;
}

void ViewAnimation::tick() {
  if (!running_) return;
  const qreal linear = duration_ > 0 ? qreal(Scheduler::shared().monotonicMs() - start_) / qreal(duration_) : 1;
  if (linear < 1) {
    if (animations_) animations_(easeInOut(linear));
    return;
  }
  QPointer<ViewAnimation> self(this);
  if (animations_) animations_(1);
  if (self) end(true);
}

void ViewAnimation::cancel() {
  if (running_) end(false);
}

void ViewAnimation::end(bool finished) {
  running_ = false;
  if (timer_) timer_->invalidate();
  timer_.reset();
  // Run once; the animation is done with either way.
  const std::function<void(bool)> completion = std::move(completion_);
  completion_ = nullptr;
  animations_ = nullptr;
  deleteLater();
  if (completion) completion(finished);
}

}  // namespace platform
