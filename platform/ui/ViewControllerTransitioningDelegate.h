#pragma once
// What a screen presented in the custom style asks for its presentation and dismissal: a
// presentation controller and the animation controllers. A screen holds its delegate
// weakly; whoever made the delegate keeps it. What a delegate leaves out (null) the
// platform supplies: a presentation controller that puts the screen over the whole
// container, and a slide from the bottom edge.

#include <QObject>

#include <memory>

#include "platform/ui/PresentationController.h"
#include "platform/ui/TransitionContext.h"

namespace platform {

class ViewController;

class ViewControllerTransitioningDelegate : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;

  // `source` is the screen on which present() was called; `presenting` the one that
  // presents (its outermost container).
  virtual std::unique_ptr<PresentationController> presentationController(ViewController* /*presented*/,
                                                                        ViewController* /*presenting*/,
                                                                        ViewController* /*source*/) {
    return nullptr;
  }
  virtual std::shared_ptr<AnimatedTransitioning> animationControllerForPresented(ViewController* /*presented*/,
                                                                                 ViewController* /*presenting*/,
                                                                                 ViewController* /*source*/) {
    return nullptr;
  }
  virtual std::shared_ptr<AnimatedTransitioning> animationControllerForDismissed(ViewController* /*dismissed*/) {
    return nullptr;
  }
};

}  // namespace platform
