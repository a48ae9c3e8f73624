/*
 * Slides the arriving view up or the leaving view down, as isPresenting_ decides. Each path ends
 * by telling the context: false when the view or the container is missing, otherwise the
 * animation's own finished flag.
 */
#include "Common/Extension/CustomPresentAnimationController.h"

#include <QPointer>
#include <QWidget>

#include "Core/UtilsStore.h"
#include "platform/ui/ViewAnimation.h"

using platform::TransitionContext;
using platform::ViewAnimation;

void CustomPresentAnimationController::animateTransition(const std::shared_ptr<TransitionContext>& context) {
  QWidget* container = context->containerView();
  const int screenH = qRound(screenHeight());
  if (isPresenting_) {
    QWidget* toView = context->view(TransitionContext::Key::To);
    if (!toView || !container) {
      // Nothing to show: the presentation is called off rather than left hanging.
      context->completeTransition(false);
      return;
    }
    const int width = container->width();
    // Without a containerViewHeight function the sheet starts at the full screen height, and only
    // its position changes.
    const int startHeight = containerViewHeight ? qRound(containerViewHeight()) : screenH;
    platform::addSubview(container, toView);
    // Placed with its top at the container's bottom edge: in a container 844 high, y runs from 844
    // to 0.
    platform::setViewFrame(toView, QRect(0, container->height(), width, startHeight));
    ViewAnimation::animate(
        kDuration, [&] { platform::setViewFrame(toView, QRect(0, 0, width, screenH)); },
        [context](bool finished) { context->completeTransition(finished); });
    return;
  }
  QWidget* fromView = context->view(TransitionContext::Key::From);
  if (!fromView || !container) {
    context->completeTransition(false);
    return;
  }
  const int width = container->width();
  // The view may be deleted while the slide runs; QPointer then reads null instead of dangling.
  QPointer<QWidget> leaving(fromView);
  ViewAnimation::animate(
      kDuration, [&] { platform::setViewFrame(fromView, QRect(0, screenH, width, screenH)); },
      [context, leaving](bool finished) {
        platform::removeFromSuperview(leaving);
        context->completeTransition(finished);
      });
}
