#pragma once
// A scroll area in the phone's terms: a content view of `contentSize` seen through the
// widget's own rectangle, whose top-left corner shows the content point `contentOffset`.
// `contentInset` adds room around the content, so the offset runs from (-left, -top) to
// (contentSize + right/bottom - widget size). It scrolls in either direction by mouse
// wheel, by dragging (content follows the pointer) and on its own after a flick,
// slowing down as on the phone. Drags are picked up before the widgets under the pointer
// see them, so a drag that starts on a button inside the content scrolls instead of
// pressing the button; of nested scroll areas, the innermost one that can move along the
// drag's main direction takes it.
//
// With paging enabled, a released drag settles on a whole page (a multiple of the view's
// size): the nearest one, or the next one in the direction of a flick, never more than one
// page from where the drag began; a turn of the wheel moves to the next page that way; the
// settle ends with scrollViewDidEndDecelerating, and a press while it runs is no tap.
//
// A scroll view may refuse a drag before it begins (gestureRecognizerShouldBegin): the
// drag is then offered to the scroll areas around it, and else left to the widgets and to
// the navigation controller's back swipe.
//
// Time (flick deceleration, animated offsets) runs on the shared Scheduler, so tests can
// drive it on virtual time.
//
// A refresh control (RefreshControl.h) lets the user pull the content down past its top to
// ask for fresh content.

#include <QMarginsF>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QSizeF>
#include <QWidget>

#include <memory>

#include "platform/ui/WeakDelegate.h"

namespace platform {

class RefreshControl;
class ScrollView;
class Timer;

// What a scroll view tells its delegate. Every method has an empty default, so a delegate
// implements only what it needs.
class ScrollViewDelegate : public DelegateTarget {
 public:
  // The offset changed, for whatever reason (drag, flick, wheel, animation, code).
  virtual void scrollViewDidScroll(ScrollView* scrollView) { Q_UNUSED(scrollView); }
  // The user's drag took the content (past the drag threshold).
  virtual void scrollViewWillBeginDragging(ScrollView* scrollView) { Q_UNUSED(scrollView); }
  // The user let go. With `willDecelerate` the content goes on moving and
  // scrollViewDidEndDecelerating follows. An offset set here (setContentOffset, animated
  // or not) replaces that motion: the content goes where it was sent, no
  // scrollViewDidEndDecelerating follows, and an animated offset ends with
  // scrollViewDidEndScrollingAnimation. A ruler settles on its nearest tick this way.
  virtual void scrollViewDidEndDragging(ScrollView* scrollView, bool willDecelerate) {
    Q_UNUSED(scrollView);
    Q_UNUSED(willDecelerate);
  }
  // The motion after a drag came to rest, or a press caught it.
  virtual void scrollViewDidEndDecelerating(ScrollView* scrollView) { Q_UNUSED(scrollView); }
  // An animated setContentOffset reached its target (not called when something stopped it
  // on the way: a drag, another offset).
  virtual void scrollViewDidEndScrollingAnimation(ScrollView* scrollView) { Q_UNUSED(scrollView); }
};

// The drag about to begin on a scroll view, as its gestureRecognizerShouldBegin sees it:
// where the press was, and the pointer's velocity so far.
class PanGestureRecognizer {
 public:
  PanGestureRecognizer(ScrollView* view, const QPointF& pressGlobal, const QPointF& velocity)
      : view_(view), pressGlobal_(pressGlobal), velocity_(velocity) {}
  ScrollView* view() const { return view_; }
  // The press in the coordinates of `in` (the screen when null).
  QPointF location(const QWidget* in) const;
  // Points per second, positive rightwards and downwards; the same in every view.
  QPointF velocity(const QWidget* in) const {
    Q_UNUSED(in);
    return velocity_;
  }

 private:
  ScrollView* view_;
  QPointF pressGlobal_;
  QPointF velocity_;
};

class ScrollView : public QWidget {
  Q_OBJECT
 public:
  explicit ScrollView(QWidget* parent = nullptr);
  ~ScrollView() override;

  // The widget that scrolls; its children are placed in content coordinates.
  QWidget* contentView() const { return content_; }

  QPointF contentOffset() const { return offset_; }
  // Moves to `offset` as given (code may place the content anywhere); animated moves
  // ease out over 0.3 s and end exactly on `offset`. Stops a flick or an earlier animation.
  void setContentOffset(const QPointF& offset, bool animated = false);

  QSizeF contentSize() const { return contentSize_; }
  void setContentSize(const QSizeF& size);

  QMarginsF contentInset() const { return inset_; }
  // Keeps the offset within the new range.
  void setContentInset(const QMarginsF& inset);

  // The visible part of the content: the offset and the widget's size.
  QRectF bounds() const { return QRectF(offset_, QSizeF(size())); }
  // The range the offset keeps to when the user scrolls.
  QPointF minimumContentOffset() const;
  QPointF maximumContentOffset() const;

  bool isScrollEnabled() const { return scrollEnabled_; }
  void setScrollEnabled(bool enabled);
  // Whether the user can move the content along that axis at all.
  bool canScrollHorizontally() const;
  bool canScrollVertically() const;

  bool isPagingEnabled() const { return pagingEnabled_; }
  void setPagingEnabled(bool enabled) { pagingEnabled_ = enabled; }

  bool isDragging() const { return dragging_; }
  // After a flick, or while a released pager settles on its page.
  bool isDecelerating() const { return motion_ == Motion::Decelerating || motion_ == Motion::Paging; }

  // Whether the user's drag may begin on this view; by default whenever it can move that way.
  virtual bool gestureRecognizerShouldBegin(const PanGestureRecognizer& pan) {
    Q_UNUSED(pan);
    return true;
  }

  // For gestures of the window (the back swipe) that take over a press: the pointer's
  // current press no longer drags any scroll view.
  static void cancelPointerTracking();
  // Keeps the scroll views' pointer watch ahead of application filters installed since, so
  // a scroll view that takes a drag has it before such a gesture sees the travel.
  static void watchPointerFirst();

  // Pull to refresh: the scroll view takes `control` (and deletes the one it had); null
  // removes it. While refreshing, the range of the offset starts the control's height
  // higher than contentInset says, so the content rests below the control.
  void setRefreshControl(RefreshControl* control);
  RefreshControl* refreshControl() const;

  // A point of this widget in content coordinates.
  QPointF contentPointFromViewPoint(const QPointF& p) const { return p + offset_; }

  ScrollViewDelegate* scrollViewDelegate() const { return delegate_.get(); }
  void setScrollViewDelegate(ScrollViewDelegate* d) { delegate_ = d; }

 protected:
  // Called after every change of the offset and before the delegate hears of it.
  virtual void contentOffsetDidChange() {}
  virtual void contentInsetDidChange() {}
  // A press and release without a drag, at a point of this widget, that no child took.
  virtual void tapped(const QPointF& viewPoint) { Q_UNUSED(viewPoint); }

  void resizeEvent(QResizeEvent* e) override;
  void wheelEvent(QWheelEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;

  // `offset` kept within the scrollable range.
  QPointF clampedOffset(const QPointF& offset) const;
  // The same, except that content the user holds or lets go past its top to refresh stays
  // where it is (a change of the content must not snap it back mid-pull).
  QPointF offsetKeptInRange(const QPointF& offset) const;
  // Moves the content by `delta` without stopping a flick or an animation, which carry on
  // from their shifted places (content above the visible area changed its size).
  void shiftContentOffset(const QPointF& delta);
  bool isAnimatingOffset() const { return motion_ == Motion::Animating; }
  // Moves the end of the running offset animation (what it was to show has moved).
  void retargetOffsetAnimation(const QPointF& to);

 private:
  friend class ScrollGesture;
  friend class RefreshControl;
  enum class Motion { None, Decelerating, Animating, Paging };

  // The content's top as the user sees it at rest, without the refresh room.
  qreal restingTop() const { return -inset_.top(); }
  // From the control: refreshing begins (room made) or ends (room taken away, the content
  // sliding back when it showed it).
  void refreshControlChangedRefreshing(bool refreshing);
  // The control's frame above the resting top, and its widget where that frame is now seen.
  void layoutRefreshControl();
  void placeRefreshControl();
  // The pointer's travel for a pull moves the content half as far past the top.
  qreal pulledOffsetY(qreal y, qreal pointerStep) const;

  void applyOffset(const QPointF& offset);
  void layoutContentView();
  void stopMotion();
  // A press stopped the motion after a drag: it ends as if it had come to rest.
  void catchMotion();
  void startTicker();
  void tick();
  // Drag, as driven by the gesture router.
  void beginDrag();
  void dragBy(const QPointF& pointerDelta);
  void endDrag(const QPointF& pointerVelocity);  // points per millisecond
  // The page offset a drag released with content velocity `v` settles on.
  QPointF pageTarget(const QPointF& v) const;
  bool canScrollAlong(Qt::Orientation o) const;

  QWidget* content_ = nullptr;
  QPointF offset_;
  QSizeF contentSize_;
  QMarginsF inset_;
  bool scrollEnabled_ = true;
  bool dragging_ = false;
  bool pagingEnabled_ = false;
  QPointF dragStart_;  // the offset when the drag began

  Motion motion_ = Motion::None;
  std::shared_ptr<Timer> ticker_;
  qint64 motionStart_ = 0;
  QPointF motionFrom_;
  QPointF motionTo_;        // animation target
  QPointF velocity_;        // deceleration start velocity, content points per millisecond

  // A press that reached this widget (no child took it), waiting to become a tap.
  bool tapArmed_ = false;
  QPointF tapPoint_;
  quint64 tapPress_ = 0;

  WeakDelegate<ScrollViewDelegate> delegate_;

  QPointer<RefreshControl> refreshControl_;
  qreal refreshRoom_ = 0;  // the control's height while it refreshes
};

}  // namespace platform
