#pragma once
// A screen: a lazily loaded view with the appearance callbacks in the platform's order
// (will appear, did appear, will disappear, did disappear), modal presentation and
// dismissal, and a place in a container (navigation or tab bar). A screen is owned by
// whatever holds it (its container, the screen that presents it, or the window) and is
// destroyed when it is popped, dismissed or replaced.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

namespace platform {

class NavigationController;
class TabBarController;
class Window;
class TransitioningDelegate;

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

  // The unqualified name of the most derived class, as in "IndexViewController".
  QString className() const;

  // Containment.
  ViewController* parentViewController() const;
  NavigationController* navigationController() const;  // nearest navigation container
  TabBarController* tabBarController() const;
  const QList<ViewController*>& children() const { return children_; }

  // Modal presentation. present() takes ownership of `vc`; dismiss() on a presented
  // screen (or on its presenter) removes the presented stack and destroys it.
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
  TransitioningDelegate* transitioningDelegate() const { return transitioning_; }
  void setTransitioningDelegate(TransitioningDelegate* d) { transitioning_ = d; }

  // The window the screen is shown in, if any.
  Window* window() const;
  bool isBeingPresented() const { return beingPresented_; }
  bool isAppeared() const { return appeared_; }

  virtual StatusBarStyle preferredStatusBarStyle() const { return StatusBarStyle::Default; }

  QString title() const { return title_; }
  void setTitle(const QString& t) { title_ = t; }

  // Appearance forwarding, used by containers and the window. Each call is delivered
  // once per transition: a second willAppear without a disappear in between is ignored.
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

  void addChildViewController(ViewController* child);
  void removeChildViewController(ViewController* child);

 private:
  friend class NavigationController;
  friend class TabBarController;
  friend class Window;
  class ViewObserver;
  enum class Appearance { Disappeared, Appearing, Appeared, Disappearing };

  // The screens whose appearance follows this one's: all children, or the one a container
  // shows.
  virtual QList<ViewController*> appearanceChildren() const { return children_; }
  // A child is being destroyed without being removed first.
  virtual void childDestroyed(ViewController* child);
  // Remembers the most derived class name while the object is whole, so that destructors
  // (where typeid names the class being torn down) still report the screen's own name.
  void captureClassName() const;
  ViewController* outermost() const;
  QWidget* presentationHost() const;
  static QRect presentedFrame(const QWidget* host, ModalPresentationStyle style);
  void dismissPresentedStack(bool animated, std::function<void()> completion);
  void finishModalTransition();
  bool isOnScreen() const {
    return appearance_ == Appearance::Appeared || appearance_ == Appearance::Appearing;
  }

  QPointer<QWidget> view_;
  ViewObserver* viewObserver_ = nullptr;
  ViewController* parent_ = nullptr;
  QList<ViewController*> children_;
  ViewController* presented_ = nullptr;
  ViewController* presenting_ = nullptr;
  ModalPresentationStyle presentationStyle_ = ModalPresentationStyle::FullScreen;
  ModalTransitionStyle transitionStyle_ = ModalTransitionStyle::CoverVertical;
  TransitioningDelegate* transitioning_ = nullptr;
  Window* window_ = nullptr;
  QString title_;
  mutable QString className_;
  Appearance appearance_ = Appearance::Disappeared;
  bool appeared_ = false;
  bool transitionAnimated_ = false;
  bool beingPresented_ = false;
  bool beingDismissed_ = false;
  bool hidPresenter_ = false;  // this presentation hid the presenter's view
  QPointer<QObject> modalTransition_;
};

}  // namespace platform
