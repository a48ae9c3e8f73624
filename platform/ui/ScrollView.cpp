#include "platform/ui/ScrollView.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <deque>

#include "platform/foundation/Scheduler.h"
#include "platform/ui/RefreshControl.h"

namespace platform {

namespace {

constexpr qint64 kFrameMs = 16;
constexpr qint64 kAnimationMs = 300;
// A released pager reaches its page in this time, slowing down on the way.
constexpr qint64 kPagingMs = 250;
// Share of the speed a flick keeps per millisecond: the phone's normal deceleration.
constexpr double kDecelerationPerMs = 0.998;
// Points per millisecond: slower flicks stop, slower releases do not flick at all.
constexpr double kStopSpeed = 0.02;
constexpr double kMinimumFlickSpeed = 0.05;
// The pointer's speed at release is taken over this last stretch of the drag; a pointer
// that rested longer than kRestMs before the release does not flick.
constexpr qint64 kVelocityWindowMs = 100;
constexpr qint64 kRestMs = 60;
// Points per wheel notch (three lines of twenty points, as scroll areas usually step).
constexpr double kWheelNotch = 60.0;

int dragThreshold() { return std::max(4, QApplication::startDragDistance()); }

qint64 now() { return Scheduler::shared().monotonicMs(); }

double easeInOut(double p) { return p < 0.5 ? 4 * p * p * p : 1 - std::pow(-2 * p + 2, 3) / 2; }
double easeOut(double p) { return 1 - std::pow(1 - p, 3); }

}  // namespace

// Follows every left-button press in the application before the widgets see it, and turns
// the pointer's travel into a drag of the innermost scroll area under the press that can
// move along the travel's main direction. Until the travel passes the drag threshold the
// widgets get the events as usual; from then on the drag owns them, and the widget that
// took the press gets a release far outside itself, so a pressed button lets go without
// clicking.
class ScrollGesture : public QObject {
 public:
  static ScrollGesture& instance() {
    static QPointer<ScrollGesture> shared;
    if (!shared) {
      shared = new ScrollGesture(qApp);
      qApp->installEventFilter(shared);
    }
    return *shared;
  }

  // Ahead of the application filters installed since (the last installed runs first).
  void watchFirst() {
    qApp->removeEventFilter(this);
    qApp->installEventFilter(this);
  }

  // Another gesture took the press: no scroll view drags on it any more.
  void cancel() {
    if (owner_) return;  // a drag that already runs keeps its pointer
    tracking_ = false;
  }

  quint64 pressSerial() const { return serial_; }
  bool pressBecameDrag(quint64 serial) const { return serial == serial_ && dragged_; }
  bool pressCaughtMotion() const { return caught_; }

  bool eventFilter(QObject* watched, QEvent* e) override {
    const QEvent::Type type = e->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonDblClick && type != QEvent::MouseMove &&
        type != QEvent::MouseButtonRelease)
      return false;
    // The window sees each event before its widgets do; only the widgets' copies count.
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget) return false;
    switch (type) {
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonDblClick:
        return press(widget, static_cast<QMouseEvent*>(e));
      case QEvent::MouseMove:
        return move(static_cast<QMouseEvent*>(e));
      case QEvent::MouseButtonRelease:
        return release(static_cast<QMouseEvent*>(e));
      default:
        return false;
    }
  }

 private:
  explicit ScrollGesture(QObject* parent) : QObject(parent) {}

  struct Sample {
    qint64 t;
    QPointF p;
  };

  // Qt hands an ignored mouse event on to the parents, running the application's filters
  // again for each: the same event is recognised by its type, time stamp and position.
  bool seen(const QMouseEvent* e) {
    const bool same = e->type() == lastType_ && e->timestamp() == lastStamp_ &&
                      e->globalPosition() == lastGlobal_ && e->buttons() == lastButtons_;
    lastType_ = e->type();
    lastStamp_ = e->timestamp();
    lastGlobal_ = e->globalPosition();
    lastButtons_ = e->buttons();
    return same;
  }

  bool press(QWidget* widget, QMouseEvent* e) {
    if (e->button() != Qt::LeftButton || seen(e)) return false;
    finishDrag(QPointF());  // a release we never saw
    ++serial_;
    dragged_ = false;
    caught_ = false;
    candidates_.clear();
    refused_.clear();
    for (QWidget* w = widget; w; w = w->parentWidget())
      if (auto* sv = qobject_cast<ScrollView*>(w)) candidates_.append(sv);
    tracking_ = !candidates_.isEmpty();
    if (!tracking_) return false;
    // A press on content that is still moving stops it, and is no tap; a pager on its way
    // to a page goes on to it (what is under the press is still moving).
    for (const auto& sv : std::as_const(candidates_)) {
      if (sv && sv->motion_ == ScrollView::Motion::Decelerating) {
        caught_ = true;
        sv->catchMotion();
      }
      if (sv && sv->motion_ == ScrollView::Motion::Paging) caught_ = true;
    }
    target_ = widget;
    pressGlobal_ = pointer_ = e->globalPosition();
    samples_.assign(1, Sample{now(), pointer_});
    return false;
  }

  bool move(QMouseEvent* e) {
    if (!tracking_ || seen(e)) return false;
    if (!(e->buttons() & Qt::LeftButton)) {  // the release went elsewhere
      finishDrag(QPointF());
      tracking_ = false;
      return false;
    }
    const QPointF p = e->globalPosition();
    record(p);
    if (owner_) {
      const QPointF delta = p - pointer_;
      pointer_ = p;
      owner_->dragBy(delta);
      return true;
    }
    if (dragged_) return true;  // the owner went away mid-drag
    const QPointF travel = p - pressGlobal_;
    const qreal distance = std::hypot(travel.x(), travel.y());
    if (distance < dragThreshold()) return false;
    const Qt::Orientation along = std::abs(travel.x()) >= std::abs(travel.y()) ? Qt::Horizontal : Qt::Vertical;
    const QPointF soFar = velocitySoFar(travel);
    for (const auto& sv : std::as_const(candidates_)) {
      if (!sv || !sv->canScrollAlong(along) || refused_.contains(sv)) continue;
      // A view that refuses leaves the drag to the areas around it, for the whole press.
      if (!sv->gestureRecognizerShouldBegin(PanGestureRecognizer(sv, pressGlobal_, soFar))) {
        refused_.append(sv);
        continue;
      }
      if (!tracking_) return false;  // the answer ended the gesture (the screen went away)
      if (sv) {
        owner_ = sv;
        break;
      }
    }
    if (!owner_) return false;  // nothing scrolls that way: the widgets keep the events
    dragged_ = true;
    pointer_ = p;
    cancelPress();
    if (owner_) {
      // The content catches up with the pointer, less the threshold's travel.
      owner_->beginDrag();
      owner_->dragBy(travel * (1.0 - dragThreshold() / distance));
    }
    return true;
  }

  bool release(QMouseEvent* e) {
    if (cancelling_ || !tracking_ || e->button() != Qt::LeftButton || seen(e)) return false;
    tracking_ = false;
    record(e->globalPosition());
    finishDrag(velocity());
    // The release goes on to the widgets: whoever armed a tap on this press asks
    // pressBecameDrag(), and other filters that follow presses close theirs.
    return false;
  }

  void record(const QPointF& p) {
    const qint64 t = now();
    samples_.push_back(Sample{t, p});
    while (samples_.size() > 2 && samples_.front().t < t - kVelocityWindowMs) samples_.pop_front();
  }

  // The pointer's velocity over the drag so far, in points per second; a travel that took
  // no time still tells its direction.
  QPointF velocitySoFar(const QPointF& travel) const {
    const Sample& last = samples_.back();
    const Sample& first = samples_.front();
    const qint64 dt = last.t - first.t;
    if (dt <= 0) return travel * 1000.0;
    return (last.p - first.p) * (1000.0 / double(dt));
  }

  // Pointer velocity at the end of the drag, in points per millisecond.
  QPointF velocity() const {
    if (samples_.size() < 2) return QPointF();
    const qint64 t = now();
    const Sample& last = samples_.back();
    // The last sample is the release itself, at the resting pointer's place; the one before
    // tells whether the pointer was still moving.
    const Sample& moving = samples_[samples_.size() - 2];
    if (t - moving.t > kRestMs) return QPointF();
    const Sample* first = &samples_.front();
    for (const Sample& s : samples_)
      if (s.t >= t - kVelocityWindowMs) {
        first = &s;
        break;
      }
    const qint64 dt = last.t - first->t;
    if (dt <= 0) return QPointF();
    return (last.p - first->p) / double(dt);
  }

  void cancelPress() {
    QPointer<QWidget> target = target_;
    if (!target) return;
    const QPointF far(-1e6, -1e6);
    QMouseEvent cancel(QEvent::MouseButtonRelease, far, far, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    cancelling_ = true;
    QCoreApplication::sendEvent(target, &cancel);
    cancelling_ = false;
  }

  void finishDrag(const QPointF& pointerVelocity) {
    QPointer<ScrollView> owner = owner_;
    owner_ = nullptr;
    if (owner && owner->isDragging()) owner->endDrag(pointerVelocity);
  }

  quint64 serial_ = 0;
  bool tracking_ = false;
  bool dragged_ = false;
  bool caught_ = false;
  bool cancelling_ = false;
  QList<QPointer<ScrollView>> candidates_;  // innermost first
  QList<QPointer<ScrollView>> refused_;     // asked and said no during this press
  QPointer<ScrollView> owner_;
  QPointer<QWidget> target_;
  QPointF pressGlobal_;
  QPointF pointer_;
  std::deque<Sample> samples_;

  QEvent::Type lastType_ = QEvent::None;
  quint64 lastStamp_ = 0;
  QPointF lastGlobal_;
  Qt::MouseButtons lastButtons_;
};

QPointF PanGestureRecognizer::location(const QWidget* in) const {
  return in ? in->mapFromGlobal(pressGlobal_) : pressGlobal_;
}

void ScrollView::cancelPointerTracking() {
  if (qApp) ScrollGesture::instance().cancel();
}

void ScrollView::watchPointerFirst() {
  if (qApp) ScrollGesture::instance().watchFirst();
}

ScrollView::ScrollView(QWidget* parent) : QWidget(parent) {
  content_ = new QWidget(this);
  content_->setObjectName(QStringLiteral("scrollContent"));
  if (qApp) ScrollGesture::instance();
}

ScrollView::~ScrollView() { stopMotion(); }

void ScrollView::setContentOffset(const QPointF& offset, bool animated) {
  stopMotion();
  if (!animated || offset == offset_) {
    applyOffset(offset);
    return;
  }
  motion_ = Motion::Animating;
  motionStart_ = now();
  motionFrom_ = offset_;
  motionTo_ = offset;
  startTicker();
}

void ScrollView::shiftContentOffset(const QPointF& delta) {
  if (delta.isNull()) return;
  motionFrom_ += delta;
  motionTo_ += delta;
  applyOffset(offset_ + delta);
}

void ScrollView::retargetOffsetAnimation(const QPointF& to) {
  if (motion_ == Motion::Animating) motionTo_ = to;
}

void ScrollView::setContentSize(const QSizeF& size) {
  const QSizeF s(std::max(0.0, size.width()), std::max(0.0, size.height()));
  if (s == contentSize_) return;
  contentSize_ = s;
  layoutContentView();
}

void ScrollView::setContentInset(const QMarginsF& inset) {
  if (inset == inset_) return;
  inset_ = inset;
  QPointer<ScrollView> self(this);
  contentInsetDidChange();
  if (!self) return;
  layoutRefreshControl();
  applyOffset(clampedOffset(offset_));
}

QPointF ScrollView::minimumContentOffset() const {
  return QPointF(-inset_.left(), restingTop() - refreshRoom_);
}

QPointF ScrollView::maximumContentOffset() const {
  const QPointF lo = minimumContentOffset();
  return QPointF(std::max(lo.x(), contentSize_.width() + inset_.right() - width()),
                 std::max(lo.y(), contentSize_.height() + inset_.bottom() - height()));
}

QPointF ScrollView::clampedOffset(const QPointF& offset) const {
  const QPointF lo = minimumContentOffset(), hi = maximumContentOffset();
  return QPointF(std::clamp(offset.x(), lo.x(), hi.x()), std::clamp(offset.y(), lo.y(), hi.y()));
}

QPointF ScrollView::offsetKeptInRange(const QPointF& offset) const {
  QPointF kept = clampedOffset(offset);
  const bool pulled = refreshControl_ && offset.y() < minimumContentOffset().y();
  if (pulled && (dragging_ || motion_ == Motion::Animating)) kept.setY(offset.y());
  return kept;
}

void ScrollView::setScrollEnabled(bool enabled) {
  scrollEnabled_ = enabled;
  if (!enabled) stopMotion();
}

bool ScrollView::canScrollHorizontally() const { return canScrollAlong(Qt::Horizontal); }
bool ScrollView::canScrollVertically() const { return canScrollAlong(Qt::Vertical); }

bool ScrollView::canScrollAlong(Qt::Orientation o) const {
  if (!scrollEnabled_ || !isEnabled()) return false;
  // Content too short to scroll can still be pulled to refresh.
  if (o == Qt::Vertical && refreshControl_) return true;
  const QPointF lo = minimumContentOffset(), hi = maximumContentOffset();
  return o == Qt::Horizontal ? hi.x() > lo.x() : hi.y() > lo.y();
}

void ScrollView::applyOffset(const QPointF& offset) {
  if (offset == offset_) return;
  offset_ = offset;
  layoutContentView();
  placeRefreshControl();
  QPointer<ScrollView> self(this);
  contentOffsetDidChange();
  if (!self) return;
  if (auto* d = delegate_.get()) d->scrollViewDidScroll(this);
}

void ScrollView::layoutContentView() {
  // The content widget is at least as large as the view, so children placed a little past
  // the content's end (or a content smaller than the view) are not clipped.
  const QSize s(int(std::ceil(std::max(contentSize_.width(), qreal(width())))),
                int(std::ceil(std::max(contentSize_.height(), qreal(height())))));
  content_->setGeometry(QRect(QPoint(-qRound(offset_.x()), -qRound(offset_.y())), s));
}

void ScrollView::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  layoutContentView();
  layoutRefreshControl();
}

// ---- pull to refresh -------------------------------------------------------------------

void ScrollView::setRefreshControl(RefreshControl* control) {
  if (control == refreshControl_) return;
  if (refreshControl_) {
    RefreshControl* old = refreshControl_;
    refreshControl_ = nullptr;
    if (refreshRoom_ > 0) {
      refreshRoom_ = 0;
      applyOffset(clampedOffset(offset_));
    }
    delete old;
  }
  refreshControl_ = control;
  if (!control) return;
  control->setParent(this);
  control->raise();
  layoutRefreshControl();
  if (control->isRefreshing()) refreshControlChangedRefreshing(true);
}

RefreshControl* ScrollView::refreshControl() const { return refreshControl_; }

void ScrollView::layoutRefreshControl() {
  if (!refreshControl_) return;
  // Through the virtual setter: a control may place itself elsewhere; it calls back to
  // placeRefreshControl.
  refreshControl_->setFrame(QRectF(0, restingTop() - RefreshControl::kHeight, width(), RefreshControl::kHeight));
}

void ScrollView::placeRefreshControl() {
  if (!refreshControl_) return;
  refreshControl_->setGeometry(refreshControl_->frame().translated(-offset_).toAlignedRect());
  refreshControl_->setPullDistance(std::max(0.0, restingTop() - offset_.y()));
}

void ScrollView::refreshControlChangedRefreshing(bool refreshing) {
  RefreshControl* control = refreshControl_;
  if (!control) return;
  control->setRefreshing(refreshing);
  refreshRoom_ = refreshing ? RefreshControl::kHeight : 0;
  if (refreshing || dragging_) return;  // the room shows once the content rests at the top
  // The content slides back over the room it no longer has.
  const QPointF to = clampedOffset(offset_);
  if (to != offset_) setContentOffset(to, true);
}

qreal ScrollView::pulledOffsetY(qreal y, qreal pointerStep) const {
  // In pointer terms, a point past the top is two; the pointer moves freely in those terms.
  const qreal top = minimumContentOffset().y();
  const qreal pointer = y >= top ? y : top - 2 * (top - y);
  const qreal moved = pointer + pointerStep;
  return moved >= top ? moved : top - (top - moved) / 2;
}

void ScrollView::stopMotion() {
  if (ticker_) ticker_->invalidate();
  ticker_.reset();
  motion_ = Motion::None;
}

void ScrollView::startTicker() {
  if (ticker_) ticker_->invalidate();
  ticker_ = Scheduler::shared().repeating(kFrameMs, [this] { tick(); });
}

void ScrollView::tick() {
  const double t = double(now() - motionStart_);
  if (motion_ == Motion::Paging) {
    const double p = std::clamp(t / kPagingMs, 0.0, 1.0);
    const QPointF to = motionTo_;
    if (p < 1.0) {
      applyOffset(motionFrom_ + (to - motionFrom_) * easeOut(p));
      return;
    }
    stopMotion();
    QPointer<ScrollView> self(this);
    applyOffset(to);
    if (!self || motion_ != Motion::None) return;
    if (auto* d = delegate_.get()) d->scrollViewDidEndDecelerating(this);
    return;
  }
  if (motion_ == Motion::Animating) {
    const double p = std::clamp(t / kAnimationMs, 0.0, 1.0);
    const QPointF to = motionTo_;
    if (p < 1.0) {
      applyOffset(motionFrom_ + (to - motionFrom_) * easeInOut(p));
      return;
    }
    stopMotion();
    QPointer<ScrollView> self(this);
    applyOffset(to);
    if (!self || motion_ != Motion::None) return;  // the last step's reader moved it on
    if (auto* d = delegate_.get()) d->scrollViewDidEndScrollingAnimation(this);
    return;
  }
  if (motion_ != Motion::Decelerating) return;
  // Speed falls by kDecelerationPerMs each millisecond; the distance is its integral.
  const double lnRate = std::log(kDecelerationPerMs);
  const double travelled = (std::pow(kDecelerationPerMs, t) - 1.0) / lnRate;
  QPointF p = motionFrom_ + velocity_ * travelled;
  // An axis that reaches an edge stops there.
  const QPointF lo = minimumContentOffset(), hi = maximumContentOffset();
  if (p.x() < lo.x() || p.x() > hi.x()) {
    p.setX(std::clamp(p.x(), lo.x(), hi.x()));
    motionFrom_.setX(p.x());
    velocity_.setX(0);
  }
  if (p.y() < lo.y() || p.y() > hi.y()) {
    p.setY(std::clamp(p.y(), lo.y(), hi.y()));
    motionFrom_.setY(p.y());
    velocity_.setY(0);
  }
  const double speed = std::hypot(velocity_.x(), velocity_.y()) * std::pow(kDecelerationPerMs, t);
  if (speed >= kStopSpeed) {
    applyOffset(p);
    return;
  }
  stopMotion();
  QPointer<ScrollView> self(this);
  applyOffset(p);
  if (!self || motion_ != Motion::None) return;
  if (auto* d = delegate_.get()) d->scrollViewDidEndDecelerating(this);
}

void ScrollView::catchMotion() {
  stopMotion();
  if (auto* d = delegate_.get()) d->scrollViewDidEndDecelerating(this);
}

void ScrollView::beginDrag() {
  stopMotion();
  dragging_ = true;
  dragStart_ = offset_;
  if (auto* d = delegate_.get()) d->scrollViewWillBeginDragging(this);
}

void ScrollView::dragBy(const QPointF& pointerDelta) {
  QPointF step = -pointerDelta;
  if (!canScrollAlong(Qt::Horizontal)) step.setX(0);
  if (!canScrollAlong(Qt::Vertical)) step.setY(0);
  if (!refreshControl_) {
    applyOffset(clampedOffset(offset_ + step));
    return;
  }
  QPointF next = clampedOffset(offset_ + step);
  // Content above its range (a refresh began without scrolling) moves from where it is.
  const qreal highest = std::max(maximumContentOffset().y(), offset_.y());
  next.setY(std::min(pulledOffsetY(offset_.y(), step.y()), highest));
  applyOffset(next);
}

void ScrollView::endDrag(const QPointF& pointerVelocity) {
  dragging_ = false;
  const qreal pulled = minimumContentOffset().y() - offset_.y();
  if (refreshControl_ && pulled > 0) {
    // Let go past the top: the content slides back (over the room, when this starts a
    // refresh), and a pull far enough starts one.
    QPointer<ScrollView> self(this);
    const bool trigger = !refreshControl_->isRefreshing() && pulled >= RefreshControl::kTriggerDistance;
    if (trigger) refreshControlChangedRefreshing(true);
    setContentOffset(clampedOffset(offset_), true);
    if (auto* d = delegate_.get()) d->scrollViewDidEndDragging(this, false);
    if (self && trigger && refreshControl_) emit refreshControl_->valueChanged();
    return;
  }
  QPointF v = -pointerVelocity;
  if (!canScrollAlong(Qt::Horizontal)) v.setX(0);
  if (!canScrollAlong(Qt::Vertical)) v.setY(0);
  if (pagingEnabled_) {
    const QPointF target = pageTarget(v);
    const bool settle = target != offset_;
    if (settle) {
      motion_ = Motion::Paging;
      motionStart_ = now();
      motionFrom_ = offset_;
      motionTo_ = target;
      startTicker();
    }
    if (auto* d = delegate_.get()) d->scrollViewDidEndDragging(this, settle);
    return;
  }
  const bool decelerate = std::hypot(v.x(), v.y()) >= kMinimumFlickSpeed;
  if (decelerate) {
    // Started before the delegate hears of the release, so that an offset it sets
    // replaces the motion.
    motion_ = Motion::Decelerating;
    motionStart_ = now();
    motionFrom_ = offset_;
    velocity_ = v;
    startTicker();
  }
  if (auto* d = delegate_.get()) d->scrollViewDidEndDragging(this, decelerate);
}

QPointF ScrollView::pageTarget(const QPointF& v) const {
  // Along each axis: the page where the drag began, and the pages either side of it.
  const auto axis = [](qreal offset, qreal start, qreal speed, qreal page, qreal lo, qreal hi) {
    if (page <= 0 || hi <= lo) return offset;
    const qreal from = std::round(start / page);
    const qreal at = offset / page;
    qreal to = std::round(at);
    if (speed >= kMinimumFlickSpeed)
      to = std::floor(at) + 1;
    else if (speed <= -kMinimumFlickSpeed)
      to = std::ceil(at) - 1;
    to = std::clamp(to, from - 1, from + 1);
    return std::clamp(to * page, lo, hi);
  };
  const QPointF lo = minimumContentOffset(), hi = maximumContentOffset();
  return QPointF(axis(offset_.x(), dragStart_.x(), v.x(), width(), lo.x(), hi.x()),
                 axis(offset_.y(), dragStart_.y(), v.y(), height(), lo.y(), hi.y()));
}

void ScrollView::wheelEvent(QWheelEvent* e) {
  QPointF delta = !e->pixelDelta().isNull() ? QPointF(e->pixelDelta()) : QPointF(e->angleDelta()) / 120.0 * kWheelNotch;
  QPointF step(-delta.x(), -delta.y());
  const bool h = canScrollAlong(Qt::Horizontal), v = canScrollAlong(Qt::Vertical);
  // A strip that only scrolls sideways takes the plain wheel too, unless an outer area
  // scrolls up and down: then the wheel is for that one.
  if (step.y() != 0 && !v && h) {
    bool outerScrolls = false;
    for (QWidget* w = parentWidget(); w && !outerScrolls; w = w->parentWidget())
      if (auto* sv = qobject_cast<ScrollView*>(w)) outerScrolls = sv->canScrollAlong(Qt::Vertical);
    if (!outerScrolls) step = QPointF(step.x() + step.y(), 0);
  }
  if (!h) step.setX(0);
  if (!v) step.setY(0);
  if (step.isNull()) {
    e->ignore();
    return;
  }
  e->accept();
  if (!pagingEnabled_) {
    stopMotion();
    applyOffset(clampedOffset(offset_ + step));
    return;
  }
  // A pager never rests between two pages: a turn of the wheel takes it to the next whole
  // page that way, settling as a released drag does. The wheel turning on while the page
  // moves (notch after notch, a touchpad's glide) turns no further page until it rests.
  if (motion_ == Motion::Paging || e->phase() == Qt::ScrollMomentum) return;
  const auto turn = [](qreal offset, qreal step, qreal page, qreal lo, qreal hi) {
    if (step == 0 || page <= 0 || hi <= lo) return offset;
    const qreal at = offset / page;
    const qreal to = step > 0 ? std::floor(at + 1e-6) + 1 : std::ceil(at - 1e-6) - 1;
    return std::clamp(to * page, lo, hi);
  };
  const QPointF lo = minimumContentOffset(), hi = maximumContentOffset();
  const QPointF target(turn(offset_.x(), step.x(), width(), lo.x(), hi.x()),
                       turn(offset_.y(), step.y(), height(), lo.y(), hi.y()));
  if (target == offset_) return;
  stopMotion();
  motion_ = Motion::Paging;
  motionStart_ = now();
  motionFrom_ = offset_;
  motionTo_ = target;
  startTicker();
}

void ScrollView::mousePressEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) {
    e->ignore();
    return;
  }
  e->accept();
  const auto& gesture = ScrollGesture::instance();
  tapArmed_ = !gesture.pressCaughtMotion();
  tapPoint_ = e->position();
  tapPress_ = gesture.pressSerial();
}

void ScrollView::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton || !tapArmed_) {
    e->ignore();
    return;
  }
  e->accept();
  tapArmed_ = false;
  const QPointF p = e->position();
  if (ScrollGesture::instance().pressBecameDrag(tapPress_)) return;
  if (!rect().contains(p.toPoint()) || std::hypot(p.x() - tapPoint_.x(), p.y() - tapPoint_.y()) >= dragThreshold())
    return;
  tapped(p);
}

}  // namespace platform
