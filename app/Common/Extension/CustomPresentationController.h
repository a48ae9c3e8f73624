#pragma once
// The sheet's surroundings: a dimmed backdrop over the whole container that fades in with
// the presentation and out with the dismissal, and dismisses the sheet when tapped where
// it shows. The sheet's view stands at the top of the container, the screen's height high.

#include <QPointer>
#include <QWidget>

#include <functional>

#include "platform/ui/PresentationController.h"

class CustomPresentationController : public platform::PresentationController {
  Q_OBJECT
 public:
  CustomPresentationController(platform::ViewController* presented, platform::ViewController* presenting);
  ~CustomPresentationController() override;

  std::function<qreal()> containerViewHeight;  // kept from the delegate; the frame does not use it
  QWidget* dimmingView() const { return dimmingView_; }

  void dimmingViewTapped();

  QRect frameOfPresentedViewInContainerView() const override;
  void presentationTransitionWillBegin() override;
  void dismissalTransitionWillBegin() override;
  void dismissalTransitionDidEnd(bool completed) override;
  void containerViewWillLayoutSubviews() override;

 private:
  void setupDimmingView();
  // The backdrop's alpha goes to `alpha` with the transition under way, or at once.
  void fadeDimmingView(qreal alpha);

  QPointer<QWidget> dimmingView_;
};
