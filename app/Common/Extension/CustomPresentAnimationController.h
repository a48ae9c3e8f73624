#pragma once
// The sheet's slide: presenting, the sheet comes up from just below the bottom edge to the
// top of the window, `containerViewHeight` high at the start and the screen's height at
// the end; dismissing, it goes down below the bottom edge and leaves the container. Both
// take 0.3 seconds and move along the vertical axis only.

#include <functional>

#include "platform/ui/TransitionContext.h"

class CustomPresentAnimationController : public platform::AnimatedTransitioning {
 public:
  static constexpr double kDuration = 0.3;

  explicit CustomPresentAnimationController(bool isPresenting) : isPresenting_(isPresenting) {}
  CustomPresentAnimationController() = delete;

  std::function<qreal()> containerViewHeight;
  bool isPresenting() const { return isPresenting_; }

  double transitionDuration(const platform::TransitionContext&) const override { return kDuration; }
  void animateTransition(const std::shared_ptr<platform::TransitionContext>& context) override;

 private:
  const bool isPresenting_;
};
