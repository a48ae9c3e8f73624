/*
 * Turns the ticks of a display link into values between two numbers, measured by clock time, so
 * late or dropped frames do not stretch the run. start() attaches the link, whose ticks call
 * update(); the first tick sets the start time and later ones count from it. Past the duration the
 * link is released and the completion runs.
 */
#include "Common/View/ValueAnimator.h"

#include <algorithm>

#include "platform/foundation/Scheduler.h"
#include "platform/ui/DisplayLink.h"

double ValueAnimator::linear(double elapsed, double duration) {
  return duration > 0 ? elapsed / duration : 1.0;
}

ValueAnimator::ValueAnimator(double from, double to, double duration, ValueUpdater valueUpdater,
                             CurveFunction animationCurveFunction)
    : from_(from),
      to_(to),
      duration_(duration),
      animationCurveFunction_(animationCurveFunction ? std::move(animationCurveFunction)
                                                     : CurveFunction(&ValueAnimator::linear)),
      valueUpdater_(std::move(valueUpdater)) {}

ValueAnimator::~ValueAnimator() { *alive_ = false; }

void ValueAnimator::start() {
  if (displayLink_) return;
  displayLink_ = std::make_unique<platform::DisplayLink>([this](qint64) { update(); });
  displayLink_->start();
}

bool ValueAnimator::isRunning() const { return displayLink_ && displayLink_->isRunning(); }

double ValueAnimator::valueAt(double elapsed) const {
  return from_ + (to_ - from_) * animationCurveFunction_(elapsed, duration_);
}

void ValueAnimator::update() {
  // This local handle outlives the animator: if the updater deletes the animator, report() returns
  // false and update() leaves without touching a member.
  const std::weak_ptr<bool> alive = alive_;
  const auto report = [this, &alive](double value) {
    if (valueUpdater_) valueUpdater_(value);
    const auto flag = alive.lock();
    return flag && *flag;
  };
  const qint64 now = platform::Scheduler::shared().monotonicMs();
  if (!startTime_) {
    startTime_ = now;
    report(valueAt(0));
    return;
  }
  // Comes before the end check, so a paused animator does not complete even when its time has run
  // out.
  if (isPause) return;
  const double elapsed = double(now - *startTime_) / 1000.0;
  // The cap stops a late frame from overshooting: from 0 to 100 in 0.3 s, linear, 150 ms gives 50
  // and 320 ms gives 100.
  if (!report(valueAt(std::min(elapsed, duration_)))) return;
  // A frame at exactly the duration reports the end value but leaves the completion to the next
  // frame.
  if (elapsed > duration_) {
    // The link goes before the completion runs: the completion may end the animator.
    displayLink_.reset();
    if (onCompletion) onCompletion();
  }
}
