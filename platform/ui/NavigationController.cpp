/*
 * Keeps a stack of child screens and shows the last one inside a content widget, sliding between
 * two screens on a push, pop or replacement. The stack calls first settle any slide in flight,
 * then edit the stack and hand over to transition(), whose slide ends in completeSlide(), where
 * views are put back and dropped screens released. The back swipe takes its own path: an
 * application-wide event filter calls beginSwipe(), updateSwipe() and endSwipe(), and the finger
 * sets the progress. Both paths share transition_ and animating_, while swipeFrom_ is set just for
 * a swipe not yet released.
 */
#include "platform/ui/NavigationController.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QToolButton>

#include <algorithm>

#include "platform/foundation/DeviceProfile.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/ViewTransition.h"

namespace platform {
namespace {

constexpr int kEdgeWidth = 20;       // a back swipe starts this close to the left edge
constexpr int kSwipeSlop = 10;       // and becomes a swipe after this much travel
// In a content 400 wide, the screen beneath a pop starts at x -120 and reaches 0 as the top one
// leaves.
constexpr double kParallax = 0.3;    // the screen beneath moves at this fraction
constexpr int kBarHeight = 44;

// The bar also covers the top safe area: with an inset of 20 it is 64 high.
int barHeight() { return DeviceProfile::current().safeArea.top() + kBarHeight; }

}  // namespace

// Watches the mouse over the navigation view for the back swipe from the left edge.
// Installed on the application, so presses on any subview are seen before they arrive.
class NavigationController::EdgeSwipeFilter : public QObject {
 public:
  explicit EdgeSwipeFilter(NavigationController* nav) : QObject(nav), nav_(nav) {}

  // Returning true swallows the event before its widget gets it. The filter sees the events of the
  // whole application, so the type test comes first and turns nearly all of them away.
  bool eventFilter(QObject* watched, QEvent* e) override {
    const QEvent::Type type = e->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove && type != QEvent::MouseButtonRelease &&
        type != QEvent::MouseButtonDblClick)
      return false;
    // The window object receives a mouse event before its widget does; the cast lets that delivery
    // pass, so a press is handled at the widget.
    auto* widget = qobject_cast<QWidget*>(watched);
    QWidget* navView = nav_->viewIfLoaded();
    if (!widget || !navView || !navView->isVisible()) return false;
    if (widget != navView && !navView->isAncestorOf(widget)) return false;
    // While screens slide, touches are held off, so a repeated tap on a back button cannot
    // pop a second screen.
    if (state_ == State::Idle && nav_->animating_) return type != QEvent::MouseMove;
    // The second press of a quick pair arrives as a double click and goes on to the widget, so it
    // does not start a swipe.
    if (type == QEvent::MouseButtonDblClick) return false;
    auto* me = static_cast<QMouseEvent*>(e);
    // The event's own position is relative to whichever widget is watched, so it is mapped to the
    // navigation view to stay comparable with startX_ during the drag.
    const QPoint local = navView->mapFromGlobal(me->globalPosition().toPoint());
    const int width = std::max(1, navView->width());

    switch (type) {
      case QEvent::MouseButtonPress:
        if (state_ != State::Idle || me->button() != Qt::LeftButton) return false;
        // A press at x 20 still counts, one at 21 does not. canBeginSwipe() may call the delegate,
        // so it is asked just for presses at the edge.
        if (local.x() > kEdgeWidth || !nav_->canBeginSwipe()) return false;
        state_ = State::Pressed;
        startX_ = local.x();
        return true;
      case QEvent::MouseMove: {
        if (state_ == State::Idle) return false;
        const int dx = local.x() - startX_;
        if (state_ == State::Pressed) {
          // After a press at x 5, moves up to x 14 are swallowed without effect; x 15 makes the
          // travel 10 and begins the swipe.
          if (dx < kSwipeSlop) return true;
          // Scroll views had the travel first and let it pass: the swipe takes the press.
          ScrollView::cancelPointerTracking();
          nav_->beginSwipe();
          state_ = State::Dragging;
        }
        // A drag of 100 in a view 400 wide gives 0.25; moving back left of the start holds at 0.
        fraction_ = std::clamp(double(dx) / width, 0.0, 1.0);
        nav_->updateSwipe(fraction_);
        return true;
      }
      case QEvent::MouseButtonRelease:
        if (state_ == State::Idle) return false;
        // Exactly half springs back. A release still in Pressed has no transition to end and just
        // resets the state.
        if (state_ == State::Dragging) nav_->endSwipe(fraction_ > 0.5, true);
        state_ = State::Idle;
        fraction_ = 0;
        return true;
      default:
        return false;
    }
  }

 private:
  // An edge press leads from Idle to Pressed, enough travel to Dragging, and the release back to
  // Idle.
  enum class State { Idle, Pressed, Dragging };
  NavigationController* nav_;
  State state_ = State::Idle;
  int startX_ = 0;
  // The share of the width at the last move; the release decides by this, not by its own position.
  double fraction_ = 0;
};

// The root goes straight onto the stack without a transition, since no view exists yet; loadView()
// shows it later. A null root leaves the stack empty.
NavigationController::NavigationController(ViewController* root, QObject* parent) : ViewController(parent) {
  if (root) {
    adopt(root);
    stack_.append(root);
  }
}

// Both objects reach back into this one, so they go while its members still exist. Left to
// QObject's destructor, the filter, a child object, would outlive the members it reads.
NavigationController::~NavigationController() {
  delete transition_.data();
  delete swipeFilter_;  // also leaves the application's filter list
  swipeFilter_ = nullptr;
}

QList<ViewController*> NavigationController::appearanceChildren() const {
  if (ViewController* top = topViewController()) return {top};
  return {};
}

void NavigationController::childDestroyed(ViewController* child) {
  // Must be asked before the child leaves the stack. The dying child is used here just as a
  // pointer to compare.
  const bool wasTop = topViewController() == child;
  ViewController::childDestroyed(child);
  stack_.removeAll(child);
  // During a slide the refresh is left to its end, as showTopOnly() would disturb views that are
  // still moving.
  if (wasTop && !animating_) {
    showTopOnly();
    updateBar();
  }
}

void NavigationController::adopt(ViewController* vc) { addChildViewController(vc); }

ViewController* NavigationController::topViewController() const {
  return stack_.isEmpty() ? nullptr : stack_.last();
}

// With an empty stack this falls back to a screen presented by the controller itself.
ViewController* NavigationController::visibleViewController() const {
  ViewController* top = topViewController();
  if (!top) return presentedViewController();
  if (ViewController* presented = top->presentedViewController()) return presented;
  return top;
}

void NavigationController::pushViewController(ViewController* vc, bool animated) {
  // A screen holds one place in the stack at most; removal and lookup go by pointer and count on
  // that.
  if (!vc || stack_.contains(vc)) {
    qWarning("platform: cannot push a screen that is already on the stack");
    return;
  }
  // Settles the earlier slide first, so that `from` is read from a settled stack and its view
  // starts from rest.
  finishTransition();
  ViewController* from = topViewController();
  adopt(vc);
  stack_.append(vc);
  transition(from, vc, true, animated, {});
}

// The screen leaves the stack at once but is released when the slide ends. With no view loaded,
// that release happens before this returns, so the result is not the caller's to keep.
ViewController* NavigationController::popViewController(bool animated) {
  finishTransition();
  if (stack_.size() <= 1) return nullptr;
  ViewController* from = stack_.takeLast();
  transition(from, stack_.last(), false, animated, {from});
  return from;
}

void NavigationController::popToRootViewController(bool animated) {
  if (!stack_.isEmpty()) popToViewController(stack_.first(), animated);
}

// With A, B, C, D and a pop to B, the stack becomes A, B; D slides off to show B, and C is
// released with it without being seen. A screen not on the stack, or already on top, changes
// nothing.
void NavigationController::popToViewController(ViewController* vc, bool animated) {
  finishTransition();
  const qsizetype index = stack_.indexOf(vc);
  if (index < 0 || index == stack_.size() - 1) return;
  ViewController* from = stack_.last();
  const QList<ViewController*> removed = stack_.mid(index + 1);
  stack_ = stack_.mid(0, index + 1);
  transition(from, vc, false, animated, removed);
}

void NavigationController::setViewControllers(const QList<ViewController*>& vcs, bool animated) {
  finishTransition();
  // Nulls are dropped and a repeated screen keeps its first place.
  QList<ViewController*> next;
  for (ViewController* vc : vcs)
    if (vc && !next.contains(vc)) next.append(vc);
  const QList<ViewController*> old = stack_;
  ViewController* from = topViewController();
  for (ViewController* vc : next)
    if (!old.contains(vc)) adopt(vc);
  stack_ = next;
  QList<ViewController*> removed;
  for (ViewController* vc : old)
    if (!next.contains(vc)) removed.append(vc);
  ViewController* to = topViewController();
  // The top stays, so nothing slides: screens dropped from beneath are released at once, and
  // didShowViewController is not called.
  if (to == from) {
    finishRemoval(removed);
    showTopOnly();
    updateBar();
    return;
  }
  // The direction depends on whether the new top was already there: from A, B to A, C slides C in
  // as a push, while from A, B to A slides B off as a pop.
  transition(from, to, !old.contains(to), animated, removed);
}

// The caller has already changed the stack; this brings views, appearance calls and ownership in
// line with it.
void NavigationController::transition(ViewController* from, ViewController* to, bool push, bool animated,
                                      QList<ViewController*> removedList) {
  // Guarded pointers, because a screen may be destroyed elsewhere before the slide ends.
  QList<QPointer<ViewController>> removed;
  for (ViewController* vc : removedList) removed.append(vc);
  // Taken once and passed to the end of the slide, so each beginAppearance() gets its
  // endAppearance() even if the container leaves the screen meanwhile.
  const bool onScreen = isOnScreen();
  if (!to || !isViewLoaded()) {
    // Nothing to slide: the stack changes without a transition.
    if (from && onScreen) forwardAppearance(from, false);
    if (from && from->viewIfLoaded()) from->viewIfLoaded()->hide();
    finishRemoval(removedList);
    updateBar();
    return;
  }

  // Has to come before the view pointers are taken: a screen not shown before may have no view
  // until it is installed.
  installView(to);
  QPointer<QWidget> toView(to->viewIfLoaded());
  QPointer<QWidget> fromView(from ? from->viewIfLoaded() : nullptr);
  // Without a visible view to slide away from, as in a push onto an empty stack, the change lands
  // at once.
  const bool animate = animated && onScreen && fromView && content_->isVisible();
  // The screen the transition is about hears first: the pushed one, or the popped one.
  if (onScreen) {
    if (push) {
      to->beginAppearance(true, animate);
      if (from) from->beginAppearance(false, animate);
    } else {
      if (from) from->beginAppearance(false, animate);
      to->beginAppearance(true, animate);
    }
  }
  if (push)
    toView->raise();
  else if (fromView)
    fromView->raise();

  // The width is fixed for the whole slide. At 400 and half way, a push has the new screen at x
  // 200 and the old one at -60; a pop has the leaving screen at 200 and the returning one at -60.
  const int width = content_->width();
  auto* t = new ViewTransition(
      [toView, fromView, width, push](qreal p) {
        if (push) {
          if (toView) toView->move(int((1.0 - p) * width), 0);
          if (fromView) fromView->move(int(-kParallax * width * p), 0);
        } else {
          if (fromView) fromView->move(int(width * p), 0);
          if (toView) toView->move(int(-kParallax * width * (1.0 - p)), 0);
        }
      },
      this);
  // Stored before run(), since the completion compares it with `t` and an unanimated run may end
  // at once.
  transition_ = t;
  animating_ = animate;
  // Puts both views at their starting places before the first frame is painted.
  t->setProgress(0);
  QPointer<ViewController> fromVc(from);
  QPointer<ViewController> toVc(to);
  t->run(1, animate, [=, this] { completeSlide(t, fromVc, toVc, fromView, toView, onScreen, removed, animate); });
}

void NavigationController::completeSlide(ViewTransition* t, QPointer<ViewController> from, QPointer<ViewController> to,
                                         QPointer<QWidget> fromView, QPointer<QWidget> toView, bool onScreen,
                                         const QList<QPointer<ViewController>>& removed, bool animated) {
  // This runs from the transition's own completion, so the object is deleted later, from the event
  // loop.
  t->deleteLater();
  if (transition_ == t) transition_ = nullptr;
  // Cleared before layoutTop() below, which otherwise sets just the sizes of the views and not
  // their places.
  animating_ = false;
  if (fromView) {
    // Hidden first, then moved back to 0, so the view is in place when it is next shown.
    fromView->hide();
    fromView->move(0, 0);
  }
  if (toView) toView->move(0, 0);
  if (onScreen) {
    if (from) from->endAppearance();
    if (to) to->endAppearance();
  }
  QList<ViewController*> gone;
  for (const auto& vc : removed)
    if (vc) gone.append(vc);
  // Released after endAppearance(), so a leaving screen hears its end while it still exists.
  finishRemoval(gone);
  layoutTop();
  updateBar();
  // Comes last, when the stack, views and bar are settled, so the callback may push or pop again.
  if (didShowViewController && to) didShowViewController(this, to, animated);
}

void NavigationController::finishRemoval(const QList<ViewController*>& removed) {
  // A screen that is on the stack is kept, even if it was listed for removal.
  for (ViewController* vc : removed)
    if (vc && !stack_.contains(vc)) releaseChildViewController(vc);
}

void NavigationController::finishTransition() {
  // A swipe still held is cancelled without a pop; a slide already released or started by a call
  // is brought to its end instead.
  if (swipeFrom_) endSwipe(false, false);
  if (transition_) transition_->finish();
}

void NavigationController::installView(ViewController* vc) {
  if (content_) hostView(vc, content_, content_->rect());
}

// Covered screens are hidden if they have a view, but none is loaded for them; just the top one is
// installed.
void NavigationController::showTopOnly() {
  if (!content_) return;
  ViewController* top = topViewController();
  for (ViewController* vc : stack_)
    if (vc != top && vc->viewIfLoaded()) vc->viewIfLoaded()->hide();
  if (top) installView(top);
}

void NavigationController::loadView() {
  // As on the phone, the container paints nothing of its own beyond its bar: its screens
  // paint themselves, and one presented as a sheet lets the backdrop show through.
  auto* root = new QWidget;

  bar_ = new QWidget(root);
  bar_->setObjectName(QStringLiteral("navigationBar"));

  content_ = new QWidget(root);
  content_->setObjectName(QStringLiteral("navigationContent"));
  // The screens reach under the bar, so it has to stay above the content.
  bar_->raise();
  setView(root);

  swipeFilter_ = new EdgeSwipeFilter(this);
  if (qApp) {
    qApp->installEventFilter(swipeFilter_);
    // A scroll view under the edge that takes the drag (a pager refusing only rightward
    // drags near the edge) has it before the swipe does.
    ScrollView::watchPointerFirst();
  }
  // The content gets its size first, because showTopOnly() fits the top screen to it. Both need
  // setView() to have run.
  layoutTop();
  showTopOnly();
  updateBar();
}

void NavigationController::viewDidLayoutSubviews() {
  ViewController::viewDidLayoutSubviews();
  layoutTop();
}

QRect NavigationController::contentRect() const {
  // As on the phone, the bar is translucent and the screens reach under it, to the top of the
  // window: a screen that shows the bar lays itself out as one that hides it.
  return viewIfLoaded() ? viewIfLoaded()->rect() : QRect();
}

void NavigationController::layoutTop() {
  if (!viewIfLoaded() || !content_) return;
  bar_->setGeometry(0, 0, viewIfLoaded()->width(), barHeight());
  content_->setGeometry(contentRect());
  for (ViewController* vc : stack_) {
    QWidget* v = vc->viewIfLoaded();
    if (!v || v->parentWidget() != content_) continue;
    // While views slide, their x belongs to the transition, so a resize changes the size alone;
    // setGeometry() would make them jump to 0.
    if (animating_ || swipeFrom_)
      v->resize(content_->size());
    else
      v->setGeometry(content_->rect());
  }
}

void NavigationController::updateBar() {
  if (!bar_) return;
  bar_->setVisible(!barHidden_);
  ViewController* top = topViewController();
  const QString title = top ? top->title() : QString();
  // An empty bar (one screen, no title) holds nothing: its button and title, and the font
  // work they bring, are made the first time there is something to show.
  if (!barBack_ && (stack_.size() > 1 || !title.isEmpty())) {
    auto* barLayout = new QHBoxLayout(bar_);
    barLayout->setContentsMargins(8, DeviceProfile::current().safeArea.top(), 8, 0);
    auto* back = new QToolButton(bar_);
    back->setText(QStringLiteral("\u2039"));
    back->setAutoRaise(true);
    QObject::connect(back, &QToolButton::clicked, this, [this] { popViewController(true); });
    barBack_ = back;
    barTitle_ = new QLabel(bar_);
    // A title holding markup is shown letter for letter.
    barTitle_->setTextFormat(Qt::PlainText);
    barTitle_->setAlignment(Qt::AlignCenter);
    barLayout->addWidget(back);
    barLayout->addWidget(barTitle_, 1);
    // Empty space as wide as the back button balances it, so the title sits in the middle of the
    // bar.
    barLayout->addSpacing(back->sizeHint().width());
  }
  if (!barBack_) return;
  barBack_->setVisible(stack_.size() > 1);
  barTitle_->setText(title);
}

void NavigationController::setNavigationBarHidden(bool hidden, bool animated) {
  Q_UNUSED(animated);
  if (barHidden_ == hidden) return;
  barHidden_ = hidden;
  layoutTop();
  updateBar();
}

// The delegate is asked last, once everything else allows a swipe. A screen presented over the
// controller rules it out.
bool NavigationController::canBeginSwipe() {
  if (!gesture_.isEnabled() || stack_.size() < 2 || animating_ || swipeFrom_) return false;
  if (presentedViewController()) return false;
  return !gesture_.shouldBegin || gesture_.shouldBegin();
}

void NavigationController::beginSwipe() {
  // Loads the container if needed, as content_ is used below. The caller has checked
  // canBeginSwipe(), so there are at least two screens; the stack itself stays as it is until the
  // release.
  view();
  ViewController* from = stack_.last();
  ViewController* to = stack_.at(stack_.size() - 2);
  swipeFrom_ = from;
  swipeTo_ = to;
  installView(to);
  QPointer<QWidget> fromView(from->viewIfLoaded());
  QPointer<QWidget> toView(to->viewIfLoaded());
  if (fromView) fromView->raise();
  animating_ = true;
  if (isOnScreen()) {
    from->beginAppearance(false, true);
    to->beginAppearance(true, true);
  }
  const int width = content_->width();
  auto* t = new ViewTransition(
      [fromView, toView, width](qreal p) {
        if (fromView) fromView->move(int(width * p), 0);
        if (toView) toView->move(int(-kParallax * width * (1.0 - p)), 0);
      },
      this);
  transition_ = t;
  t->setProgress(0);
}

void NavigationController::updateSwipe(double fraction) {
  // Moves that arrive after the swipe was cancelled are ignored, so the finger cannot steer a
  // slide started since.
  if (transition_ && swipeFrom_) transition_->setProgress(std::clamp(fraction, 0.0, 1.0));
}

void NavigationController::endSwipe(bool pop, bool animated) {
  ViewTransition* t = transition_;
  QPointer<ViewController> from = swipeFrom_;
  QPointer<ViewController> to = swipeTo_;
  // Cleared before anything runs, so that layoutTop() and finishTransition() no longer see an open
  // swipe.
  swipeFrom_ = nullptr;
  swipeTo_ = nullptr;
  // If either screen was destroyed during the drag there is nothing left to slide, and the top one
  // is simply shown.
  if (!t || !from || !to) {
    animating_ = false;
    if (t) t->deleteLater();
    transition_ = nullptr;
    showTopOnly();
    return;
  }
  const bool onScreen = isOnScreen();
  QPointer<QWidget> fromView(from->viewIfLoaded());
  QPointer<QWidget> toView(to->viewIfLoaded());
  if (pop) {
    // Leaves the stack before the slide ends, since finishRemoval() keeps whatever is still on it.
    stack_.removeAll(from.data());
    t->run(1, animated, [=, this] { completeSlide(t, from, to, fromView, toView, onScreen, {from}, animated); });
  } else {
    // Springs back: the screen beneath goes away again and the top one stays.
    t->run(0, animated, [=, this] {
      t->deleteLater();
      if (transition_ == t) transition_ = nullptr;
      animating_ = false;
      if (toView) {
        toView->hide();
        toView->move(0, 0);
      }
      if (fromView) fromView->move(0, 0);
      if (onScreen && from && to) {
        // beginSwipe() told both screens they were changing places; the opposite calls take that
        // back before the two ends close the pair.
        to->beginAppearance(false, animated);
        from->beginAppearance(true, animated);
        to->endAppearance();
        from->endAppearance();
      }
    });
  }
}

bool NavigationController::simulateEdgeSwipe(double fraction) {
  if (!canBeginSwipe()) return false;
  beginSwipe();
  updateSwipe(fraction);
  // The same threshold as a real release: 0.5 springs back, 0.51 pops.
  const bool pop = fraction > 0.5;
  endSwipe(pop, false);
  return pop;
}

}  // namespace platform
