/*
 * Loads a screen's view on first use, passes appearance changes on to contained screens, and shows
 * or removes modal screens. Presentation works from the outermost container: a running transition
 * is finished first, the two screens are linked, and the animation goes through a ViewTransition
 * or, for the custom style with a delegate, a TransitionContext. beginAppearance() comes before
 * the animation and endAppearance() in its end callback, with appearance_ dropping repeats. Those
 * callbacks can outlive the screens, so they hold QPointers and test them. The links
 * presented_/presenting_ and children_/parent_ are plain pointers, so both sides must be changed
 * together.
 */
#include "platform/ui/ViewController.h"

#include <QApplication>
#include <QEvent>
#include <QMoveEvent>
#include <QResizeEvent>
#include <QPalette>
#include <QPointer>

#include <QMetaObject>

#include <algorithm>

#include "platform/foundation/DeviceProfile.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/PresentationController.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/TransitionContext.h"
#include "platform/ui/ViewAnimation.h"
#include "platform/ui/ViewControllerTransitioningDelegate.h"
#include "platform/ui/ViewTransition.h"
#include "platform/ui/Window.h"

namespace platform {
namespace {

// Posted to every new screen: by the time it arrives the object is whole, so its
// meta-object is its own class's.
QEvent::Type captureEventType() {
  // Registered once and shared by all screens; a fresh registration per call would give event() a
  // type that never matches the posted one.
  static const QEvent::Type type = QEvent::Type(QEvent::registerEventType());
  return type;
}

// Cuts at the last scope mark and skips its two colons: "platform::ViewController" becomes
// "ViewController", and a name without a scope stays whole.
QString unqualifiedName(const QMetaObject* meta) {
  QString name = QString::fromLatin1(meta->className());
  const qsizetype scope = name.lastIndexOf(QLatin1String("::"));
  if (scope >= 0) name = name.mid(scope + 2);
  return name;
}

// Decides two things for a presentation: whether the presenter's view may be hidden, and whether
// the presenter goes through a disappearance and later a reappearance.
bool keepsPresenterVisible(ModalPresentationStyle style) {
  return style != ModalPresentationStyle::FullScreen;
}

// The slide of the custom style when a delegate leaves the animation to the platform:
// up from the bottom edge of the container, and back down.
class CoverVerticalAnimator : public AnimatedTransitioning {
 public:
  // The constant is in milliseconds and the interface wants seconds, hence the division by a
  // floating-point number.
  double transitionDuration(const TransitionContext&) const override { return ViewTransition::kDurationMs / 1000.0; }
  // Each path through here must end in completeTransition(), because the presenting code unlinks,
  // cleans up and calls its completion from there.
  void animateTransition(const std::shared_ptr<TransitionContext>& ctx) override {
    using Key = TransitionContext::Key;
    QWidget* container = ctx->containerView();
    const bool presenting = ctx->isPresenting();
    QWidget* v = ctx->view(presenting ? Key::To : Key::From);
    // With nothing to move, the transition completes at once so that the waiting completion is
    // still reached.
    if (!v || !container) {
      ctx->completeTransition(true);
      return;
    }
    QRect start = v->geometry();
    QRect end = start;
    if (presenting) {
      end = ctx->finalFrame(ctx->viewController(Key::To));
      // Shifts the frame until its top meets the container's bottom edge. In a container 800 high
      // with a final top of 54 the shift is 746, so the view starts at 800.
      start = end.translated(0, container->height() - end.top());
      addSubview(container, v);
      setViewFrame(v, start);
    } else {
      // The same shift on the way out, measured from where the view stands now, so a view that was
      // moved meanwhile leaves without a jump.
      end = start.translated(0, container->height() - start.top());
    }
    // The changes run before animate() returns, so they may capture locals by reference. The
    // completion can run later and therefore holds its own reference to the context, keeping it
    // alive until the end.
    ViewAnimation::animate(
        transitionDuration(*ctx), [&] { setViewFrame(v, end); },
        [ctx](bool finished) { ctx->completeTransition(finished); });
  }
};

// The focus inside screens that go away returns to the control that had it before they
// came, when that one is still shown, and otherwise to no control: left to Qt, it would
// move on to the next field of the window's tab chain as their views are hidden.
void returnFocus(const QList<QWidget*>& leaving, QWidget* before) {
  // True for a leaving view itself and for whatever lies inside one. Null entries are skipped,
  // since a screen's view or container may already be gone.
  const auto within = [&leaving](const QWidget* w) {
    return std::any_of(leaving.begin(), leaving.end(),
                       [w](const QWidget* l) { return l && (l == w || l->isAncestorOf(w)); });
  };
  QWidget* focus = QApplication::focusWidget();
  // Focus that lies outside the leaving views is left alone.
  if (!focus || !within(focus)) return;
  // The earlier control is also refused when it sits inside a leaving view, as it does when
  // several stacked screens go at once and it belongs to one of them.
  if (before && before->isVisible() && before->isEnabled() && !within(before)) {
    before->setFocus(Qt::OtherFocusReason);
    return;
  }
  if (auto* window = qobject_cast<Window*>(focus->window()))
    window->resignFocus();
  else
    focus->clearFocus();
}

}  // namespace

// setTop() keeps the bottom edge and so shortens the rectangle: for a host 800 high and a safe
// area of 44, the sheet starts at 54 and is 746 high. The other styles fill the host.
QRect ViewController::presentedFrame(const QWidget* host, ModalPresentationStyle style) {
  QRect r = host->rect();
  if (style == ModalPresentationStyle::PageSheet) {
    // A card below the status bar, the screen beneath still showing at the top.
    r.setTop(DeviceProfile::current().safeArea.top() + 10);
  }
  return r;
}

// Tells the screen when its view changes size, so it can lay out its subviews.
class ViewController::ViewObserver : public QObject {
 public:
  explicit ViewObserver(ViewController* vc) : QObject(vc), vc_(vc) {}
  bool eventFilter(QObject* watched, QEvent* e) override {
    // The filter runs before the view's own resize handler, though the view already has its new
    // size. Returning false lets the event go on to the view.
    if (e->type() == QEvent::Resize && watched == vc_->view_) vc_->viewDidLayoutSubviews();
    return false;
  }

 private:
  ViewController* vc_;
};

ViewController::ViewController(QObject* parent) : QObject(parent) {
  QCoreApplication::postEvent(this, new QEvent(captureEventType()));
}

// Links are cleared on both sides before anything is deleted, so the destructors started from here
// cannot reach back into this half-destroyed screen.
ViewController::~ViewController() {
  // A transition under way is dropped, not finished: its callbacks would reach a screen
  // that is already half gone.
  delete modalTransition_.data();
  if (transition_) transition_->abandon();
  // What this screen presents goes with it.
  if (presented_) {
    ViewController* p = presented_;
    presented_ = nullptr;
    p->presenting_ = nullptr;
    delete p;
  }
  // A screen destroyed while still presented must undo what it did to its presenter: drop the
  // link, and show the view it had hidden, or the presenter would stay invisible.
  if (presenting_) {
    ViewController* presenter = presenting_;
    presenting_ = nullptr;
    if (presenter->presented_ == this) presenter->presented_ = nullptr;
    if (hidPresenter_ && presenter->view_) presenter->view_->show();
  }
  if (parent_) {
    ViewController* parent = parent_;
    parent_ = nullptr;
    parent->childDestroyed(this);
  }
  // Works on a copy with children_ already empty and each parent_ cleared, so a dying child does
  // not call childDestroyed() and alter the list being walked.
  const QList<ViewController*> children = children_;
  children_.clear();
  for (ViewController* child : children) {
    child->parent_ = nullptr;
    delete child;
  }
  delete view_.data();
}

bool ViewController::event(QEvent* e) {
  if (e->type() == captureEventType()) {
    captureClassName();
    return true;
  }
  // Last moment at which the meta-object is still the screen's own: the base class handles this
  // event by deleting the object.
  if (e->type() == QEvent::DeferredDelete) captureClassName();
  return QObject::event(e);
}

void ViewController::captureClassName() const { className_ = unqualifiedName(metaObject()); }

// Before the name is captured the answer is worked out but not stored, because inside a
// constructor the meta-object is still that of the class being built.
QString ViewController::className() const {
  if (!className_.isEmpty()) return className_;
  return unqualifiedName(metaObject());
}

// view_ is set before viewDidLoad(), so that callback may use view() freely. An override of
// loadView() must call setView() before using view(), or loading starts again. If the view is
// deleted from outside, the next call loads a new one and viewDidLoad() runs again.
QWidget* ViewController::view() {
  if (!view_) {
    captureClassName();
    loadView();
    // Covers an override of loadView() that sets no view, so callers do not get null.
    if (!view_) setView(new QWidget);
    viewDidLoad();
  }
  return view_;
}

void ViewController::loadView() {
  auto* v = new QWidget;
  v->setAutoFillBackground(true);
  setView(v);
}

// Takes ownership of the view and deletes the previous one. Setting the same view again does
// nothing, which keeps it from being deleted and then stored.
void ViewController::setView(QWidget* v) {
  if (v == view_) return;
  if (view_ && viewObserver_) view_->removeEventFilter(viewObserver_);
  delete view_.data();
  view_ = v;
  if (!v) return;
  // One observer serves the screen for life and moves from view to view; it compares against
  // view_, so view_ must be current.
  if (!viewObserver_) viewObserver_ = new ViewObserver(this);
  v->installEventFilter(viewObserver_);
}

ViewController* ViewController::parentViewController() const { return parent_; }

NavigationController* ViewController::navigationController() const {
  // The search starts at the container, so a navigation controller does not find itself, only one
  // that holds it.
  for (ViewController* p = parent_; p; p = p->parent_)
    if (auto* nav = qobject_cast<NavigationController*>(p)) return nav;
  return nullptr;
}

TabBarController* ViewController::tabBarController() const {
  for (ViewController* p = parent_; p; p = p->parent_)
    if (auto* tab = qobject_cast<TabBarController*>(p)) return tab;
  return nullptr;
}

void ViewController::removeFromParentViewController() {
  if (parent_) parent_->removeChildViewController(this);
}

ViewController* ViewController::outermost() const {
  const ViewController* vc = this;
  while (vc->parent_) vc = vc->parent_;
  return const_cast<ViewController*>(vc);
}

// The screen's own link wins; otherwise the outermost container answers, since present() records
// the link there.
ViewController* ViewController::presentedViewController() const {
  if (presented_) return presented_;
  return outermost()->presented_;
}

ViewController* ViewController::presentingViewController() const {
  if (presenting_) return presenting_;
  return outermost()->presenting_;
}

Window* ViewController::window() const {
  // Down to the screen at the bottom of containers and presentations: the window holds
  // that one as its root (and owns it).
  const ViewController* base = this;
  while (base->parent_ || base->presenting_) base = base->parent_ ? base->parent_ : base->presenting_;
  auto* window = qobject_cast<Window*>(base->parent());
  // Being the parent object is not enough: a screen that belongs to a window without being its
  // root is not counted as shown in it.
  return window && window->rootViewController() == base ? window : nullptr;
}

QWidget* ViewController::presentationHost() const {
  if (Window* w = window()) return w;
  // Not in a window: cover the top-level widget the view sits in.
  auto* self = const_cast<ViewController*>(this);
  // This loads the view if needed. A view without a parent is its own top-level widget, so the
  // presented screen then lands inside it.
  return self->view()->window();
}

void ViewController::finishModalTransition() {
  if (auto* t = qobject_cast<ViewTransition*>(modalTransition_.data())) t->finish();
  // The local copy keeps the transition alive while it finishes, because its end callback resets
  // transition_.
  if (auto t = transition_) t->finishNow();
}

ViewControllerTransitioningDelegate* ViewController::transitioningDelegate() const { return transitioning_; }

void ViewController::setTransitioningDelegate(ViewControllerTransitioningDelegate* d) { transitioning_ = d; }

PresentationController* ViewController::presentationController() const { return presentationController_; }

TransitionContext* ViewController::transitionCoordinator() const {
  // Custom transitions are stored on the presented screen and on the outermost presenter, so a
  // contained screen has to ask its outermost container as well.
  for (const ViewController* vc : {this, const_cast<const ViewController*>(outermost())})
    if (vc->transition_ && !vc->transition_->hasEnded()) return vc->transition_.get();
  return nullptr;
}

// The work is done on behalf of the outermost container. On success the screen becomes its child
// object and the two are linked before any view is touched.
void ViewController::present(ViewController* vc, bool animated, std::function<void()> completion) {
  // A refused presentation still ends: whoever waits for it (a flow that goes on once the
  // screen is up) hears back instead of hanging.
  const auto refuse = [&](const char* why) {
    qWarning("platform: %s cannot present %s: %s", qPrintable(className()),
             vc ? qPrintable(vc->className()) : "nothing", why);
    if (completion) completion();
  };
  if (!vc || vc == this) return refuse(vc ? "itself" : "no screen");
  ViewController* context = outermost();
  // Comes before the checks: a dismissal still running ends here and clears presented_, so the new
  // screen is not refused on its account.
  context->finishModalTransition();
  // A screen already presented, contained or in a window is refused but left alive, because its
  // present holder still needs it.
  const bool elsewhere = vc->presenting_ || vc->parent_ || vc->window();
  if (context->presented_ || elsewhere) {
    // Ownership was handed over: a refused screen that nothing else holds goes away.
    if (!elsewhere && !vc->parent()) vc->deleteLater();
    return refuse(context->presented_ ? "already presenting" : "it is shown elsewhere");
  }
  vc->captureClassName();
  vc->setParent(context);
  context->presented_ = vc;
  vc->presenting_ = context;
  // Must be read before views are shown or moved, as that can shift the focus; the dismissal gives
  // it back.
  vc->focusBeforePresentation_ = QApplication::focusWidget();
  vc->beingPresented_ = true;
  // The custom style without a living delegate falls through to the standard path below.
  if (vc->presentationStyle_ == ModalPresentationStyle::Custom && vc->transitioning_) {
    context->presentCustom(vc, this, animated, std::move(completion));
    return;
  }

  QWidget* host = context->presentationHost();
  QWidget* v = vc->view();
  // Reparenting hides a widget, so show() is needed below even for a view that was visible before.
  v->setParent(host);
  const QRect frame = presentedFrame(host, vc->presentationStyle_);
  v->setGeometry(frame);
  v->raise();
  v->show();

  QPointer<ViewController> presenter(context);
  QPointer<ViewController> presented(vc);
  QPointer<QWidget> presenterView(context->view_);
  // Recorded now, before the callbacks change the presenter's state, so that the begin and end
  // calls stay paired. A presenter that is not on screen hears nothing.
  const bool coverPresenter = !keepsPresenterVisible(vc->presentationStyle_) && context->isOnScreen();
  // When the presented view sits inside the presenter's view, hiding the presenter would hide
  // both, so it stays shown.
  vc->hidPresenter_ = !keepsPresenterVisible(vc->presentationStyle_) && presenterView &&
                      !presenterView->isAncestorOf(v);

  // The screen being presented hears first, then the one it covers.
  vc->beginAppearance(true, animated);
  if (coverPresenter) context->beginAppearance(false, animated);

  QPointer<QWidget> view(v);
  // The distance from the final top to the host's bottom edge. With a host of 800 and a top of 54
  // it is 746: progress 0 puts the view at 800, 0.5 at 427 and 1 at 54.
  const int travel = host->height() - frame.top();
  const bool dissolve = vc->transitionStyle_ == ModalTransitionStyle::CrossDissolve;
  auto* transition = new ViewTransition(
      [view, frame, travel, dissolve](qreal p) {
        if (!view) return;
        if (dissolve)
          setViewAlpha(view, p);
        else
          view->move(frame.left(), frame.top() + int((1.0 - p) * travel));
      },
      context);
  context->modalTransition_ = transition;
  // Puts the view at its starting place or alpha before the run, so it is not seen at its final
  // frame first.
  transition->setProgress(0);
  const bool hide = vc->hidPresenter_;
  // The presenter's view is hidden only now, as it shows behind the incoming screen until the end.
  // If the presented screen died meanwhile the presenter stays visible. The covered screen gets
  // its did-disappear before the new one gets its did-appear.
  transition->run(1, animated, [=] {
    // Deferred because this callback is run by the transition itself.
    transition->deleteLater();
    if (hide && presenterView && presented) presenterView->hide();
    if (presenter && coverPresenter) presenter->endAppearance();
    if (presented) {
      presented->endAppearance();
      presented->beingPresented_ = false;
    }
    if (completion) completion();
  });
}

// Picks the presenter: the outermost container if it presents something, else the one presenting
// it. If A presents B and B presents C, dismiss() on B or C removes C, while on A it removes both.
void ViewController::dismiss(bool animated, std::function<void()> completion) {
  ViewController* root = outermost();
  ViewController* presenter = root->presented_ ? root : root->presenting_;
  if (!presenter) {
    if (completion) completion();
    return;
  }
  // A second request while the first is still under way (a repeated tap) starts nothing:
  // its completion runs once the first dismissal has ended, after the first one's.
  if (ViewController* leaving = presenter->presented_; leaving && leaving->beingDismissed_) {
    // The dismissal record is shared by all the leaving screens, so the lowest one is enough to
    // reach the list.
    if (completion && leaving->dismissal_) leaving->dismissal_->waiting.push_back(std::move(completion));
    return;
  }
  presenter->dismissPresentedStack(animated, std::move(completion));
}

// Here `this` is the outermost container and `source` the screen that was asked to present; the
// delegate receives both. Whatever it leaves out is replaced by a plain controller or the standard
// slide.
void ViewController::presentCustom(ViewController* vc, ViewController* source, bool animated,
                                   std::function<void()> completion) {
  ViewControllerTransitioningDelegate* delegate = vc->transitioning_;
  std::unique_ptr<PresentationController> made = delegate->presentationController(vc, this, source);
  if (!made) made = std::make_unique<PresentationController>(vc, this);
  std::shared_ptr<AnimatedTransitioning> animator = delegate->animationControllerForPresented(vc, this, source);
  if (!animator) animator = std::make_shared<CoverVerticalAnimator>();
  // The presented screen keeps its presentation controller for as long as it is presented.
  PresentationController* controller = made.release();
  // As a child object of the presented screen, the controller is destroyed with it.
  controller->setParent(vc);
  vc->presentationController_ = controller;
  QWidget* container = controller->installContainer(presentationHost());
  vc->view();

  QPointer<ViewController> presenter(this);
  QPointer<ViewController> presented(vc);
  QPointer<PresentationController> pc(controller);
  TransitionContext::Setup setup;
  setup.container = container;
  setup.from = this;
  setup.to = vc;
  setup.presenting = true;
  setup.animated = animated;
  setup.presentedFinalFrame = controller->frameOfPresentedViewInContainerView();
  setup.ended = [presenter, presented, pc, animated, completion](bool completed) {
    // Both ends let go of the transition first, so a callback below that presents or dismisses
    // does not try to finish it again.
    if (presenter) presenter->transition_.reset();
    if (presented) presented->transition_.reset();
    if (pc) pc->presentationTransitionDidEnd(completed);
    if (presented) {
      presented->beingPresented_ = false;
      if (completed) {
        presented->endAppearance();
      } else {
        // Called off: the screen goes again, as if it had been dismissed.
        presented->beginAppearance(false, animated);
        presented->endAppearance();
        // Cuts the links on both sides before the deferred deletion, so the presenter can present
        // again right away.
        if (presenter && presenter->presented_ == presented) presenter->presented_ = nullptr;
        presented->presenting_ = nullptr;
        if (pc) pc->removeContainer();
        presented->deleteLater();
      }
    }
    if (completion) completion();
  };
  auto transition = TransitionContext::make(std::move(setup));
  // Stored on both screens before the appearance callbacks, so viewWillAppear() can already find
  // it through transitionCoordinator().
  transition_ = transition;
  vc->transition_ = transition;

  vc->beginAppearance(true, animated);
  controller->presentationTransitionWillBegin();
  transition->start(animator);
}

// Removes everything above this screen in one animation: the top screen moves, those between
// vanish at once, and this one reappears if it was covered. The closure `ended` does the cleanup
// for both kinds of transition.
void ViewController::dismissPresentedStack(bool animated, std::function<void()> completion) {
  finishModalTransition();
  // Finishing a presentation can call it off and clear presented_, so this has to be tested after
  // that step.
  if (!presented_) {
    if (completion) completion();
    return;
  }
  QList<QPointer<ViewController>> stack;
  auto dismissal = std::make_shared<Dismissal>();
  // Runs from the lowest screen to the top. Each one's own transition is finished before its
  // presented_ is read, so the chain is settled when followed.
  for (ViewController* p = presented_; p; p = p->presented_) {
    p->finishModalTransition();
    p->beingDismissed_ = true;
    p->dismissal_ = dismissal;
    stack.append(p);
  }
  ViewController* top = stack.last();
  ViewController* first = stack.first();
  const bool uncover = first->hidPresenter_;
  const bool reappear = !keepsPresenterVisible(first->presentationStyle_);
  // A top screen with a presentation controller leaves through its own transition.
  PresentationController* topController = top->presentationController_;

  // The presenter has to be visible before the animation starts, since the leaving screen uncovers
  // it.
  if (uncover && view_) view_->show();
  // Presentation containers count as leaving too: a control in one, outside the screen's own view,
  // would otherwise keep the focus.
  QList<QWidget*> leaving;
  for (const auto& p : stack) {
    leaving << p->view_.data();
    if (p->presentationController_) leaving << p->presentationController_->containerView();
  }
  returnFocus(leaving, first->focusBeforePresentation_);

  // Only the top-most presented screen and the presenter take part in the animation; what
  // stands around the others goes with them.
  QList<QPointer<PresentationController>> others;
  for (const auto& p : stack) {
    if (p == top) continue;
    if (p->view_) p->view_->hide();
    if (PresentationController* pc = p->presentationController_) {
      others.append(pc);
      if (QWidget* c = pc->containerView()) c->hide();
    }
  }
  top->beginAppearance(false, animated);
  if (reappear) beginAppearance(true, animated);

  QPointer<QWidget> topView(top->view_);
  QPointer<ViewController> self(this);
  QPointer<ViewController> topVc(top);
  QPointer<PresentationController> topPc(topController);
  // Runs once the transition is over, with `completed` telling whether the stack really goes.
  // Nothing was unlinked before this point, which is what makes calling it off possible.
  const auto ended = [=](bool completed) {
    if (self) self->transition_.reset();
    if (topVc) topVc->transition_.reset();
    if (topPc) topPc->dismissalTransitionDidEnd(completed);
    for (const auto& pc : others)
      if (pc) pc->dismissalTransitionDidEnd(completed);
    if (!completed) {
      // Called off: every screen stays presented where it was.
      for (const auto& p : stack) {
        if (!p) continue;
        p->beingDismissed_ = false;
        p->dismissal_.reset();
        if (p != topVc && p->view_) p->view_->show();
      }
      for (const auto& pc : others)
        if (pc && pc->containerView()) pc->containerView()->show();
      if (topVc) {
        // Turns the begun disappearance around: the top screen hears will-appear and did-appear,
        // and the presenter below gets the opposite pair.
        topVc->beginAppearance(true, animated);
        topVc->endAppearance();
      }
      if (self && reappear) {
        self->beginAppearance(false, animated);
        self->endAppearance();
      }
      if (self && uncover && self->view_) self->view_->hide();
    } else {
      if (topVc) topVc->endAppearance();
      if (self && reappear) self->endAppearance();
      // Compared before clearing, so a different screen standing in that place is left alone.
      if (self && self->presented_ == first) self->presented_ = nullptr;
      for (const auto& p : stack) {
        if (!p) continue;
        // With the links cut and the hidden flag cleared, the destructors that run later neither
        // walk the stack nor show the presenter's view again.
        p->presenting_ = nullptr;
        p->presented_ = nullptr;
        p->hidPresenter_ = false;
        p->dismissal_.reset();
        if (p->view_) p->view_->hide();
        if (p->presentationController_) p->presentationController_->removeContainer();
        p->deleteLater();
      }
    }
    if (completion) completion();
    // Later requests are answered in the order they came, after the first caller's completion.
    for (const auto& waiting : dismissal->waiting) waiting();
  };

  for (const auto& pc : others)
    if (pc) pc->dismissalTransitionWillBegin();

  if (topController) {
    ViewControllerTransitioningDelegate* delegate = top->transitioning_;
    // The delegate is held weakly and may be gone by now; the standard slide then takes the screen
    // out.
    std::shared_ptr<AnimatedTransitioning> animator =
        delegate ? delegate->animationControllerForDismissed(top) : nullptr;
    if (!animator) animator = std::make_shared<CoverVerticalAnimator>();
    TransitionContext::Setup setup;
    setup.container = topController->containerView();
    setup.from = top;
    // With several screens stacked this is the one directly beneath the top, not the presenter
    // that started the dismissal.
    setup.to = top->presenting_;
    setup.presenting = false;
    setup.animated = animated;
    setup.presentedInitialFrame = topView ? topView->geometry() : QRect();
    setup.ended = ended;
    auto transition = TransitionContext::make(std::move(setup));
    transition_ = transition;
    top->transition_ = transition;
    topController->dismissalTransitionWillBegin();
    transition->start(animator);
    return;
  }

  QWidget* host = presentationHost();
  // Starts from the view's present position, not a computed frame. From 54 in a host of 800 the
  // travel is 746, so progress 1 leaves the view at 800, just below the edge.
  const QPoint start = topView ? topView->pos() : QPoint();
  const int travel = host ? host->height() - start.y() : 0;
  const bool dissolve = top->transitionStyle_ == ModalTransitionStyle::CrossDissolve;
  auto* transition = new ViewTransition(
      [topView, start, travel, dissolve](qreal p) {
        if (!topView) return;
        if (dissolve)
          setViewAlpha(topView, 1.0 - p);
        else
          topView->move(start.x(), start.y() + int(p * travel));
      },
      this);
  modalTransition_ = transition;
  transition->run(1, animated, [=] {
    transition->deleteLater();
    // This kind of transition has no way to be called off, so it always reports completion.
    ended(true);
  });
}

// Starts a change in this screen, then in its children. A repeat returns before reaching the
// children, so a child added to a visible screen must be brought up by its container. Reversing
// halfway is allowed: Appearing can go straight to Disappearing.
void ViewController::beginAppearance(bool appearing, bool animated) {
  if (appearing) {
    if (appearance_ == Appearance::Appearing || appearance_ == Appearance::Appeared) return;
    appearance_ = Appearance::Appearing;
    transitionAnimated_ = animated;
    view();  // a screen always has its view by the time it appears
    viewWillAppear(animated);
  } else {
    if (appearance_ == Appearance::Disappearing || appearance_ == Appearance::Disappeared) return;
    appearance_ = Appearance::Disappearing;
    transitionAnimated_ = animated;
    viewWillDisappear(animated);
  }
  for (ViewController* child : appearanceChildren()) child->beginAppearance(appearing, animated);
}

// Completes whichever change is under way, with the animated flag kept from its start. With none
// under way it returns without visiting the children.
void ViewController::endAppearance() {
  if (appearance_ == Appearance::Appearing) {
    appearance_ = Appearance::Appeared;
    appeared_ = true;
    viewDidAppear(transitionAnimated_);
  } else if (appearance_ == Appearance::Disappearing) {
    appearance_ = Appearance::Disappeared;
    appeared_ = false;
    viewDidDisappear(transitionAnimated_);
  } else {
    return;
  }
  for (ViewController* child : appearanceChildren()) child->endAppearance();
}

void ViewController::addChildViewController(ViewController* child) {
  if (!child || child == this || child->parent_ == this) return;
  // Leaves the old container first, so the child is never in two lists.
  if (child->parent_) child->parent_->removeChildViewController(child);
  child->captureClassName();
  child->parent_ = this;
  child->setParent(this);
  children_.append(child);
}

// The parent object is not changed, so whoever keeps the screen must give it a new parent, or it
// is destroyed with this container.
void ViewController::removeChildViewController(ViewController* child) {
  if (!child || child->parent_ != this) return;
  children_.removeAll(child);
  child->parent_ = nullptr;
}

void ViewController::releaseChildViewController(ViewController* child) {
  if (!child) return;
  // Removed before deletion, so the child's destructor finds no container to notify.
  removeChildViewController(child);
  if (child->view_) child->view_->hide();
  child->deleteLater();
}

namespace {

// What Qt does for a widget as it is shown: the move and resize it kept back while hidden,
// then the same for the widgets inside it, which the first may have placed.
void sendPendingGeometry(QWidget* w) {
  // The flag is cleared before sending, so the same event is not delivered again when the widget
  // is shown.
  if (w->testAttribute(Qt::WA_PendingMoveEvent)) {
    w->setAttribute(Qt::WA_PendingMoveEvent, false);
    QMoveEvent e(w->pos(), QPoint());
    QCoreApplication::sendEvent(w, &e);
  }
  if (w->testAttribute(Qt::WA_PendingResizeEvent)) {
    w->setAttribute(Qt::WA_PendingResizeEvent, false);
    QResizeEvent e(w->size(), QSize());
    QCoreApplication::sendEvent(w, &e);
  }
  // Children come after the widget's own resize, whose handler may have just given them new
  // frames. Separate windows are skipped.
  for (QObject* child : w->children()) {
    auto* cw = qobject_cast<QWidget*>(child);
    if (cw && !cw->isWindow()) sendPendingGeometry(cw);
  }
}

}  // namespace

void ViewController::layoutViewIfNeeded() {
  // A visible view has had its events already. For a hidden one the resize sent here passes the
  // observer too, so viewDidLayoutSubviews() runs.
  if (view_ && !view_->isVisible()) sendPendingGeometry(view_);
}

QWidget* ViewController::hostView(ViewController* child, QWidget* host, const QRect& frame) {
  QWidget* v = child->view();
  // Skipped when the host is unchanged, because reparenting would hide the view for nothing.
  if (v->parentWidget() != host) v->setParent(host);
  v->setGeometry(frame);
  v->show();
  return v;
}

void ViewController::forwardAppearance(ViewController* child, bool appearing) {
  child->beginAppearance(appearing, false);
  child->endAppearance();
}

// Drops the pointer and calls nothing on the child, whose derived parts are already destroyed.
void ViewController::childDestroyed(ViewController* child) { children_.removeAll(child); }

}  // namespace platform
