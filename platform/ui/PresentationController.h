#pragma once
// What stands around a screen presented in the custom style while it is shown: the
// container view laid over the window, the views the controller adds to it (a dimmed
// backdrop...), and where the presented view sits. Made by the presented screen's
// transitioning delegate, owned by the presented screen, told when its presentation and
// dismissal begin and end.

#include <QObject>
#include <QPointer>
#include <QRect>

class QWidget;

namespace platform {

class TransitionContext;
class ViewController;

class PresentationController : public QObject {
  Q_OBJECT
 public:
  PresentationController(ViewController* presented, ViewController* presenting);
  ~PresentationController() override;  // takes its container view down

  ViewController* presentedViewController() const;
  ViewController* presentingViewController() const;
  QWidget* presentedView() const;
  // Null until the presentation begins.
  QWidget* containerView() const { return container_; }

  // Where the presented view stands once presented: the container's bounds by default.
  virtual QRect frameOfPresentedViewInContainerView() const;
  virtual void presentationTransitionWillBegin() {}
  virtual void presentationTransitionDidEnd(bool completed) { Q_UNUSED(completed); }
  virtual void dismissalTransitionWillBegin() {}
  virtual void dismissalTransitionDidEnd(bool completed) { Q_UNUSED(completed); }
  // The container changed size (with the window). By default the presented view takes its
  // frame again, unless a transition is moving it.
  virtual void containerViewWillLayoutSubviews();

  // ---- For the screen layer -----------------------------------------------------------
  // Lays a new container view over `host` (the window), above what it holds.
  QWidget* installContainer(QWidget* host);
  // Removes the container view, with whatever is still in it.
  void removeContainer();

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  QPointer<ViewController> presented_;
  QPointer<ViewController> presenting_;
  QPointer<QWidget> container_;
};

}  // namespace platform
