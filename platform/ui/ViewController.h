#pragma once
// A screen: a lazily loaded view with the appearance callbacks in the platform's order
// (will appear, did appear, will disappear, did disappear), modal presentation and
// dismissal, and a place in a container (navigation, tab bar, pager...). A screen is owned
// by whatever holds it (its container, the screen that presents it, or the window) and is
// destroyed when it is popped, dismissed or replaced. Containers hold their screens through
// the protected containment calls below, never through a screen's fields.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

namespace platform {

class NavigationController;
class TabBarController;
class Window;
class PresentationController;
class TransitionContext;
class ViewControllerTransitioningDelegate;

enum class ModalPresentationStyle { FullScreen, OverFullScreen, PageSheet, OverCurrentContext, Custom };
// How a presented screen comes and goes when animated: sliding up from the bottom edge, or
// fading in over the screen beneath (alerts).
enum class ModalTransitionStyle { CoverVertical, CrossDissolve };
enum class StatusBarStyle { Default, LightContent, DarkContent };

class ViewController : public QObject {
  Q_OBJECT
 public:
  explicit ViewController(QObject* parent = nullptr);
  ~ViewController() override;

  // The view, loaded on first use: loadView() then viewDidLoad().
  QWidget* view();
  QWidget* viewIfLoaded() const { return view_; }
  bool isViewLoaded() const { return view_ != nullptr; }
  // Lays the loaded view and what is in it out at their frames now, even while hidden: a
  // hidden widget otherwise hears of its new size only when it is shown, so a page kept
  // hidden by its container (a tab) would lay itself out all over again, cells and all, in
  // the turn that shows it.
  void layoutViewIfNeeded();

  // The unqualified name of the most derived class, as in "IndexViewController", from its
  // meta-object: every screen class declares Q_OBJECT.
  QString className() const;

  // Where the screen sits: the container holding it, and the nearest containers of each kind.
  ViewController* parentViewController() const;
  NavigationController* navigationController() const;  // nearest navigation container
  TabBarController* tabBarController() const;
  const QList<ViewController*>& children() const { return children_; }
  // Leaves its container (which no longer owns it); the caller decides what becomes of it.
  void removeFromParentViewController();

  // Modal presentation. present() takes ownership of `vc`; dismiss() on a presented
  // screen (or on its presenter) removes the presented stack and destroys it. Both always
  // run their completion once: a refused present at once (the refused screen is destroyed
  // unless something else holds it), a dismiss asked for while one is under way once that
  // one has ended.
  void present(ViewController* vc, bool animated, std::function<void()> completion = {});
  void dismiss(bool animated, std::function<void()> completion = {});
  // As on the phone, a screen inside a container sees what its outermost container presents
  // or is presented by.
  ViewController* presentedViewController() const;
  ViewController* presentingViewController() const;
  ModalPresentationStyle modalPresentationStyle() const { return presentationStyle_; }
  void setModalPresentationStyle(ModalPresentationStyle s) { presentationStyle_ = s; }
  ModalTransitionStyle modalTransitionStyle() const { return transitionStyle_; }
  void setModalTransitionStyle(ModalTransitionStyle s) { transitionStyle_ = s; }
  // Asked for the presentation controller and the animation controllers when the screen is
  // presented in the custom style; without one, the custom style slides like the others.
  // Held weakly: whoever made the delegate keeps it.
  ViewControllerTransitioningDelegate* transitioningDelegate() const;
  void setTransitioningDelegate(ViewControllerTransitioningDelegate* d);
  // While presented in the custom style with a delegate: what stands around the screen.
  PresentationController* presentationController() const;
  // The custom transition this screen takes part in (presented or presenting), while it
  // runs; null otherwise.
  TransitionContext* transitionCoordinator() const;
  // Where a screen presented in `style` sits in `host`.
  static QRect presentedFrame(const QWidget* host, ModalPresentationStyle style);

  // The window the screen is shown in, if any: the one whose root it is, or its
  // container's or presenter's.
  Window* window() const;
  bool isBeingPresented() const { return beingPresented_; }
  bool isBeingDismissed() const { return beingDismissed_; }
  bool isAppeared() const { return appeared_; }

  virtual StatusBarStyle preferredStatusBarStyle() const { return StatusBarStyle::Default; }

  QString title() const { return title_; }
  void setTitle(const QString& t) { title_ = t; }

  // Appearance forwarding, from whatever shows the screen (a container, the window).
  // Each call is delivered once per transition: a second willAppear without a disappear
  // in between is ignored. The screen passes it on to its appearanceChildren().
  void beginAppearance(bool appearing, bool animated);
  void endAppearance();

  bool event(QEvent* e) override;

 protected:
  // The platform's overridable steps. Overrides call the base first.
  virtual void loadView();  // default: a plain widget filling the window
  virtual void viewDidLoad() {}
  virtual void viewWillAppear(bool animated) { Q_UNUSED(animated); }
  virtual void viewDidAppear(bool animated) { Q_UNUSED(animated); }
  virtual void viewWillDisappear(bool animated) { Q_UNUSED(animated); }
  virtual void viewDidDisappear(bool animated) { Q_UNUSED(animated); }
  virtual void viewDidLayoutSubviews() {}
  void setView(QWidget* v);

  // ---- Containment --------------------------------------------------------------------
  // How a container (navigation, tab bar, pager, sheet...) holds its screens. A contained
  // screen is owned by its container, names it as its parentViewController(), and hears
  // the appearance callbacks when the container lists it in appearanceChildren().

  // Adopts `child`, taking it from the container it was in.
  void addChildViewController(ViewController* child);
  // Lets `child` go without destroying it.
  void removeChildViewController(ViewController* child);
  // Lets `child` go, hides its view and destroys it once the event loop turns (it stays
  // an object of this container until then, so nothing leaks if the loop never does).
  void releaseChildViewController(ViewController* child);
  // Puts `child`'s view (loaded now if it was not) into `host` at `frame`, shown.
  static QWidget* hostView(ViewController* child, QWidget* host, const QRect& frame);
  // Takes `child` through a whole appearance change at once, without animation.
  static void forwardAppearance(ViewController* child, bool appearing);
  // The contained screens whose appearance follows this one's: every child, unless a
  // container shows only some (the top of a stack, the selected tab, the current page).
  virtual QList<ViewController*> appearanceChildren() const { return children_; }
  // `child` is being destroyed while still contained (its object is only partly whole).
  virtual void childDestroyed(ViewController* child);
  // Appearing or appeared.
  bool isOnScreen() const {
    return appearance_ == Appearance::Appeared || appearance_ == Appearance::Appearing;
  }

 private:
  class ViewObserver;
  enum class Appearance { Disappeared, Appearing, Appeared, Disappearing };
  // The completions waiting for a dismissal under way, shared by the screens it removes.
  struct Dismissal {
    std::vector<std::function<void()>> waiting;
  };

  // Remembers the most derived class name while the object is whole, so that destructors
  // (where the meta-object is the class being torn down) still report the screen's own name.
  void captureClassName() const;
  ViewController* outermost() const;
  QWidget* presentationHost() const;
  void dismissPresentedStack(bool animated, std::function<void()> completion);
  void presentCustom(ViewController* vc, ViewController* source, bool animated, std::function<void()> completion);
  void finishModalTransition();

  QPointer<QWidget> view_;
  ViewObserver* viewObserver_ = nullptr;
  ViewController* parent_ = nullptr;
  QList<ViewController*> children_;
  ViewController* presented_ = nullptr;
  ViewController* presenting_ = nullptr;
  ModalPresentationStyle presentationStyle_ = ModalPresentationStyle::FullScreen;
  ModalTransitionStyle transitionStyle_ = ModalTransitionStyle::CoverVertical;
  QPointer<ViewControllerTransitioningDelegate> transitioning_;
  QPointer<PresentationController> presentationController_;
  std::shared_ptr<TransitionContext> transition_;
  QString title_;
  mutable QString className_;
  Appearance appearance_ = Appearance::Disappeared;
  bool appeared_ = false;
  bool transitionAnimated_ = false;
  bool beingPresented_ = false;
  bool beingDismissed_ = false;
  bool hidPresenter_ = false;  // this presentation hid the presenter's view
  std::shared_ptr<Dismissal> dismissal_;
  QPointer<QObject> modalTransition_;
  QPointer<QWidget> focusBeforePresentation_;  // the control that had the focus when this came
};

}  // namespace platform
