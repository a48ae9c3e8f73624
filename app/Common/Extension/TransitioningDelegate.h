#pragma once
// The bottom sheet of the photo picker and the profile questionnaire: a presenting screen
// keeps one of these, makes it the transitioning delegate of the screen it presents in the
// custom style, and the sheet slides up over a dimmed backdrop. `containerViewHeight` (set
// by the owner) gives the sheet's height at the start of its slide.

#include <functional>
#include <memory>

#include "platform/ui/ViewControllerTransitioningDelegate.h"

class TransitioningDelegate : public platform::ViewControllerTransitioningDelegate {
  Q_OBJECT
 public:
  using HeightFn = std::function<qreal()>;
  explicit TransitioningDelegate(QObject* parent = nullptr) : ViewControllerTransitioningDelegate(parent) {}

  HeightFn containerViewHeight;

  std::unique_ptr<platform::PresentationController> presentationController(platform::ViewController* presented,
                                                                          platform::ViewController* presenting,
                                                                          platform::ViewController* source) override;
  std::shared_ptr<platform::AnimatedTransitioning> animationControllerForPresented(
      platform::ViewController* presented, platform::ViewController* presenting,
      platform::ViewController* source) override;
  std::shared_ptr<platform::AnimatedTransitioning> animationControllerForDismissed(
      platform::ViewController* dismissed) override;
};
