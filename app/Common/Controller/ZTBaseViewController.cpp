#include "Common/Controller/ZTBaseViewController.h"

#include <QPointer>

#include "Common/Extension/UIViewController+Background.h"
#include "Core/DebugLog.h"
#include "platform/ui/NavigationController.h"

ZTBaseViewController::ZTBaseViewController(QObject* parent) : QNUIViewController(parent) {}

ZTBaseViewController::~ZTBaseViewController() { debugLog(className() + " deinit", __FILE__, "deinit"); }

platform::StatusBarStyle ZTBaseViewController::preferredStatusBarStyle() const {
  return platform::StatusBarStyle::LightContent;
}

void ZTBaseViewController::viewDidLoad() {
  QNUIViewController::viewDidLoad();
  if (showsBackgroundImage()) setupBackgroundImage(this);
}

void ZTBaseViewController::viewWillAppear(bool animated) {
  QNUIViewController::viewWillAppear(animated);
  if (platform::NavigationController* nav = navigationController()) nav->setNavigationBarHidden(true, false);
}

void ZTBaseViewController::viewDidAppear(bool animated) {
  QNUIViewController::viewDidAppear(animated);
  platform::NavigationController* nav = navigationController();
  if (!nav) return;
  platform::InteractivePopGesture* gesture = nav->interactivePopGestureRecognizer();
  if (!gesture) return;
  gesture->setEnabled(nav->viewControllers().size() > 1);
  gesture->delegate = this;
  QPointer<ZTBaseViewController> self(this);
  gesture->shouldBegin = [self] { return !self || self->gestureRecognizerShouldBegin(); };
}
