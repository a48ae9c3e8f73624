/*
 * Applies the shared look and the back-swipe rules as a screen loads and appears. The background
 * is set at loading, while the bar and the gesture are reached through the navigation controller
 * and set again at each appearance. A screen outside a navigation controller skips both.
 */
#include "Common/Controller/ZTBaseViewController.h"

#include "Common/Extension/UIViewController+Background.h"
#include "Core/DebugLog.h"
#include "platform/foundation/BoundContext.h"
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
  // A lone root has nothing to return to: with 1 screen the swipe is off, with 2 it is on.
  gesture->setEnabled(nav->viewControllers().size() > 1);
  gesture->delegate = this;
  // The veto outlives a popped screen in the navigation's gesture; a screen that is gone
  // vetoes nothing.
  gesture->shouldBegin = [screen = platform::BoundContext(this), this] {
    // isGone() has to be asked first, since the right-hand call goes through this.
    return screen.isGone() || gestureRecognizerShouldBegin();
  };
}
