/*
 * Surrounds a presented view with a backdrop that is built hidden in the constructor, put into the
 * container when the presentation begins and taken out once a dismissal has completed. Both fades
 * go through fadeDimmingView, which ties the alpha to the running transition if it can. A tap on
 * the backdrop asks the presented controller to dismiss itself, which leads back through the
 * dismissal methods here.
 */
#include "Common/Extension/CustomPresentationController.h"

#include <QPalette>

#include "Common/View/Theme.h"
#include "Core/UtilsStore.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/TransitionContext.h"
#include "platform/ui/ViewAnimation.h"
#include "platform/ui/ViewController.h"

CustomPresentationController::CustomPresentationController(platform::ViewController* presented,
                                                           platform::ViewController* presenting)
    : PresentationController(presented, presenting) {
  setupDimmingView();
}

// The QPointer turns null if the backdrop has already been destroyed, for instance along with a
// parent widget, so this never deletes it twice.
CustomPresentationController::~CustomPresentationController() { delete dimmingView_.data(); }

void CustomPresentationController::setupDimmingView() {
  auto* dimming = new QWidget;
  dimming->setObjectName(QStringLiteral("dimmingView"));
  QPalette p = dimming->palette();
  p.setColor(QPalette::Window, Theme::dimmingColor());
  dimming->setPalette(p);
  // A plain child QWidget paints its palette's Window colour only with this set; without it the
  // backdrop would stay invisible at every alpha.
  dimming->setAutoFillBackground(true);
  platform::setViewAlpha(dimming, 0);
  new platform::TapGestureRecognizer(dimming, [this] { dimmingViewTapped(); });
  dimmingView_ = dimming;
}

void CustomPresentationController::dimmingViewTapped() {
  if (platform::ViewController* presented = presentedViewController()) presented->dismiss(true);
}

QRect CustomPresentationController::frameOfPresentedViewInContainerView() const {
  QWidget* container = containerView();
  if (!container) return {};
  // Only the width follows the container: one 390 wide on a screen 844 high gives (0, 0, 390,
  // 844), whatever the container's own height.
  return QRect(0, 0, container->width(), qRound(screenHeight()));
}

void CustomPresentationController::presentationTransitionWillBegin() {
  QWidget* container = containerView();
  if (!container || !dimmingView_) return;
  dimmingView_->setGeometry(container->rect());
  // The backdrop goes in before the presented view so that it lies beneath it; the other way round
  // it would cover the sheet and take its taps.
  platform::addSubview(container, dimmingView_);
  if (platform::ViewController* presented = presentedViewController())
    platform::addSubview(container, presented->view());
  fadeDimmingView(1);
}

void CustomPresentationController::dismissalTransitionWillBegin() { fadeDimmingView(0); }

void CustomPresentationController::dismissalTransitionDidEnd(bool completed) {
  if (completed) platform::removeFromSuperview(dimmingView_);
}

void CustomPresentationController::containerViewWillLayoutSubviews() {
  PresentationController::containerViewWillLayoutSubviews();
  // The backdrop keeps covering the container when the window changes size.
  if (dimmingView_ && containerView() && dimmingView_->parentWidget() == containerView())
    dimmingView_->setGeometry(containerView()->rect());
}

void CustomPresentationController::fadeDimmingView(qreal alpha) {
  // The animation block holds its own guarded pointer and not `this`, so it does not need the
  // controller to be alive when it runs.
  QPointer<QWidget> dimming = dimmingView_;
  platform::ViewController* presented = presentedViewController();
  platform::TransitionContext* coordinator = presented ? presented->transitionCoordinator() : nullptr;
  // A false result means the block was not accepted, and the alpha is then set directly below, as
  // it is without a presented controller or coordinator.
  if (coordinator && coordinator->animateAlongsideTransition([dimming, alpha](platform::TransitionContext&) {
        platform::setViewAlpha(dimming, alpha);
      }))
    return;
  platform::setViewAlpha(dimming, alpha);
}
