/*
 * Moves a progress value to a target and hands each step to the apply function. run() either
 * completes on the spot or starts a property animation whose end calls complete(), which finish()
 * also uses. complete() detaches and stops the animation, sets the exact target and clears
 * running_ before it calls the callback, so the callback finds the transition idle.
 */
#include "platform/ui/ViewTransition.h"

#include <QEasingCurve>
#include <QPropertyAnimation>

#include <cmath>

namespace platform {

ViewTransition::ViewTransition(Apply apply, QObject* parent) : QObject(parent), apply_(std::move(apply)) {}

ViewTransition::~ViewTransition() {
  if (animation_) {
    animation_->disconnect(this);
    animation_->stop();
  }
}

void ViewTransition::setProgress(qreal p) {
  progress_ = p;
  if (apply_) apply_(p);
}

void ViewTransition::run(qreal target, bool animated, std::function<void()> done) {
  if (animation_) {
    animation_->disconnect(this);
    animation_->stop();  // deletes itself once stopped
  }
  target_ = target;
  done_ = std::move(done);
  running_ = true;
  const qreal distance = std::abs(target - progress_);
  if (!animated || distance <= 0) {
    complete();
    return;
  }
  auto* anim = new QPropertyAnimation(this, "progress", this);
  // The time shrinks with the distance left: from 0.5 to 1 takes 150 ms. The lower bound keeps a
  // tiny distance from truncating to 0 ms.
  anim->setDuration(std::max(1, int(kDurationMs * distance)));
  anim->setStartValue(progress_);
  anim->setEndValue(target);
  anim->setEasingCurve(QEasingCurve::OutCubic);
  connect(anim, &QPropertyAnimation::finished, this, &ViewTransition::complete);
  animation_ = anim;
  anim->start(QAbstractAnimation::DeleteWhenStopped);
}

void ViewTransition::finish() {
  if (!running_) return;
  complete();
}

void ViewTransition::complete() {
  if (!running_) return;
  if (animation_) {
    animation_->disconnect(this);
    animation_->stop();
  }
  setProgress(target_);
  running_ = false;
  // `done` may start the next transition or delete this one: take it out first.
  auto done = std::move(done_);
  done_ = nullptr;
  if (done) done();
}

}  // namespace platform
