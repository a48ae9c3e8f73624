#pragma once
// Drives a number from `from` to `to` over `duration` seconds, one step a screen refresh,
// through an easing function of (elapsed seconds, duration) -> progress. Time is the
// scheduler's clock, so tests run it on virtual time. Main thread only.
//
//   ValueAnimator animator(0, 100, 0.3, [&](double v) { bar->setValue(v); });
//   animator.onCompletion = [&] { ... };
//   animator.start();

#include <QtGlobal>

#include <functional>
#include <memory>
#include <optional>

namespace platform {
class DisplayLink;
}

class ValueAnimator {
 public:
  using CurveFunction = std::function<double(double elapsed, double duration)>;
  using ValueUpdater = std::function<void(double value)>;

  // Progress in proportion to the time: elapsed / duration (1 for a duration of 0).
  static double linear(double elapsed, double duration);

  ValueAnimator(double from, double to, double duration, ValueUpdater valueUpdater,
                CurveFunction animationCurveFunction = &ValueAnimator::linear);
  ~ValueAnimator();
  ValueAnimator(const ValueAnimator&) = delete;
  ValueAnimator& operator=(const ValueAnimator&) = delete;

  // Attaches the display link: `update` runs on every refresh from the next one on.
  // Starting a running animator changes nothing.
  void start();
  // One step (the display link's action): the first reports `from`'s eased value and
  // notes the start time; a paused animator reports nothing; past the duration the end
  // value is reported, the link is detached and `onCompletion` runs.
  void update();

  // While paused, frames report nothing; the time keeps running, so the animator resumes
  // at the value of the real elapsed time.
  bool isPause = false;
  std::function<void()> onCompletion;

  double from() const { return from_; }
  double to() const { return to_; }
  double duration() const { return duration_; }
  // Scheduler milliseconds of the first frame.
  std::optional<qint64> startTime() const { return startTime_; }
  // True while the display link is attached.
  bool isRunning() const;

 private:
  double valueAt(double elapsed) const;

  double from_;
  double to_;
  double duration_;
  std::optional<qint64> startTime_;
  std::unique_ptr<platform::DisplayLink> displayLink_;
  CurveFunction animationCurveFunction_;
  ValueUpdater valueUpdater_;
  // Dies with the animator: a step whose callback ended the animator stops there.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
