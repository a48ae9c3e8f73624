#pragma once
// A stack of screens with the slide animation for push and pop, a navigation bar that
// can be hidden, and the interactive back swipe from the left edge.

#include <QList>
#include <QPointer>

#include <functional>

#include "platform/ui/ViewController.h"

class QAbstractButton;
class QLabel;

namespace platform {

class NavigationController;
class ViewTransition;

// The back-swipe gesture: disabled or enabled, with an optional delegate that may veto a
// swipe before it begins.
class InteractivePopGesture {
 public:
  bool isEnabled() const { return enabled_; }
  void setEnabled(bool e) { enabled_ = e; }
  // Asked before a swipe begins; none means yes.
  std::function<bool()> shouldBegin;
  const void* delegate = nullptr;  // who set shouldBegin, for tests

 private:
  bool enabled_ = true;
};

class NavigationController : public ViewController {
  Q_OBJECT
 public:
  explicit NavigationController(ViewController* root = nullptr, QObject* parent = nullptr);
  ~NavigationController() override;

  void pushViewController(ViewController* vc, bool animated);
  // Pops the top screen (never the root); it is destroyed once the transition ends.
  // Returns it, or nullptr when only the root is left.
  ViewController* popViewController(bool animated);
  void popToRootViewController(bool animated);
  void popToViewController(ViewController* vc, bool animated);
  void setViewControllers(const QList<ViewController*>& vcs, bool animated);
  QList<ViewController*> viewControllers() const { return stack_; }
  ViewController* topViewController() const;
  // The presented screen of the top screen, else the top screen.
  ViewController* visibleViewController() const;

  bool isNavigationBarHidden() const { return barHidden_; }
  void setNavigationBarHidden(bool hidden, bool animated);

  InteractivePopGesture* interactivePopGestureRecognizer() { return &gesture_; }
  // Drives the back swipe as a finger would: from the left edge, by `fraction` of the
  // width; released past the middle it pops, else it springs back. The release completes
  // at once. Returns true when the swipe popped a screen (false when it could not begin or
  // sprang back).
  bool simulateEdgeSwipe(double fraction);
  bool isAnimating() const { return animating_; }

  // Called after a screen has been shown by a push, a pop or a replacement.
  std::function<void(NavigationController*, ViewController*, bool animated)> didShowViewController;

 protected:
  void loadView() override;
  void viewDidLayoutSubviews() override;
  QList<ViewController*> appearanceChildren() const override;
  void childDestroyed(ViewController* child) override;

 private:
  class EdgeSwipeFilter;
  void adopt(ViewController* vc);
  void transition(ViewController* from, ViewController* to, bool push, bool animated,
                  QList<ViewController*> removed);
  void finishRemoval(const QList<ViewController*>& removed);
  // The end of a slide: the screen that left is hidden and removed, both hear their
  // appearance end, and the shown screen is announced.
  void completeSlide(ViewTransition* t, QPointer<ViewController> from, QPointer<ViewController> to,
                     QPointer<QWidget> fromView, QPointer<QWidget> toView, bool onScreen,
                     const QList<QPointer<ViewController>>& removed, bool animated);
  void finishTransition();
  void installView(ViewController* vc);
  void showTopOnly();
  void layoutTop();
  void updateBar();
  QRect contentRect() const;
  bool canBeginSwipe();
  void beginSwipe();
  void updateSwipe(double fraction);
  void endSwipe(bool pop, bool animated);

  QList<ViewController*> stack_;
  bool barHidden_ = false;
  bool animating_ = false;
  InteractivePopGesture gesture_;
  QWidget* bar_ = nullptr;
  QLabel* barTitle_ = nullptr;
  QAbstractButton* barBack_ = nullptr;
  QWidget* content_ = nullptr;
  QObject* swipeFilter_ = nullptr;
  QPointer<ViewTransition> transition_;
  QPointer<ViewController> swipeFrom_;
  QPointer<ViewController> swipeTo_;
};

}  // namespace platform
