/*
 * Shows short messages over a view one at a time, plus a wheel on a dark square while the view is
 * busy. makeToast() finds or creates a queue object that is a child of the view; the queue turns
 * its oldest entry into a bubble, and two chained scheduler timers fade it out and bring on the
 * next. A generation counter, changed whenever a bubble is put up or taken down early, makes
 * leftover timers do nothing. The wheel is a separate child widget outside the queue.
 */
#include "platform/ui/Toast.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QPointer>
#include <QPropertyAnimation>
#include <QQueue>

#include "platform/foundation/Scheduler.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/KeepOnTop.h"
#include "platform/ui/Window.h"

namespace platform {
namespace {

constexpr int kPadding = 10;       // inside the bubble
constexpr int kEdgeSpacing = 10;   // between the bubble and the safe area's edge
constexpr double kMaxWidthRatio = 0.8;
constexpr qreal kCornerRadius = 10;
const char* kQueueName = "platform_toast_queue";
const char* kActivityName = "platform_toast_activity";
constexpr int kActivitySide = 100;

// What a toast and the activity indicator stand on: a dark rounded rectangle, dense enough
// that the words of a bright button beneath do not show through the message.
void paintBackdrop(QPainter& p, const QRect& r) {
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0, 0, 0, 242));
  p.drawRoundedRect(QRectF(r), kCornerRadius, kCornerRadius);
}

// The bubble: a dark rounded rectangle with the text wrapped inside it.
class ToastBubble : public QWidget {
 public:
  ToastBubble(const QString& text, QWidget* parent) : QWidget(parent), text_(text) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    QFont f = font();
    f.setPixelSize(16);
    setFont(f);
  }
  const QString& text() const { return text_; }
  // The size for a view of `viewWidth`: as wide as the text needs, at most 80% of the view.
  QSize sizeFor(int viewWidth) const {
    // The lower bound, 2 * 10 + 1 = 21, leaves the text one pixel of width in a very narrow view.
    // A view 400 wide gives 320, so the text wraps at 300.
    const int maxWidth = std::max(2 * kPadding + 1, int(viewWidth * kMaxWidthRatio));
    // The flags must match those in paintEvent(), or the text would be drawn with other line
    // breaks than the ones measured here.
    const QRect text = fontMetrics().boundingRect(QRect(0, 0, maxWidth - 2 * kPadding, 100000),
                                                  Qt::TextWordWrap | Qt::AlignCenter, text_);
    return QSize(std::min(maxWidth, text.width() + 2 * kPadding + 1), text.height() + 2 * kPadding);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    paintBackdrop(p, rect());
    p.setPen(Qt::white);
    p.drawText(rect().adjusted(kPadding, kPadding, -kPadding, -kPadding), Qt::TextWordWrap | Qt::AlignCenter, text_);
  }

 private:
  QString text_;
};

struct PendingToast {
  QString message;
  qint64 durationMs = 0;
  ToastPosition position = ToastPosition::Bottom;
};

// Lives as a child of the view, so the queue goes with it. A toast is there to be read: one
// due while a full-screen cover (an advertisement) hides the view waits for the cover to
// go, and one on show when a cover comes is shown again, for its whole time, afterwards.
class ToastQueue : public QObject {
 public:
  explicit ToastQueue(QWidget* view) : QObject(view), view_(view) {
    setObjectName(kQueueName);
    view->installEventFilter(this);
    whenFullScreenCoversChange(this, [this] { coversChanged(); });
  }

  void add(PendingToast t) {
    pending_.enqueue(std::move(t));
    if (!bubble_) showNext();
  }

  void clear() {
    pending_.clear();
    // Deleting the bubble does not cancel its timers. The new generation makes them return when
    // they fire, so they cannot take down a toast shown later.
    ++generation_;
    delete bubble_.data();
  }

  ToastBubble* bubble() const { return bubble_; }
  int queued() const { return int(pending_.size()); }

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (watched == view_ && e->type() == QEvent::Resize) place();
    return false;
  }

 private:
  void coversChanged() {
    if (!view_) return;
    if (!isUnderFullScreenCover(view_)) {
      if (!bubble_) showNext();
      return;
    }
    if (!bubble_) return;
    // It goes back to the head, before those already waiting. A toast that is fading out is
    // replayed too, since bubble_ stays set until the fade has ended.
    pending_.prepend(current_);
    ++generation_;
    delete bubble_.data();
  }

  void showNext() {
    if (pending_.isEmpty() || !view_ || isUnderFullScreenCover(view_)) return;
    const PendingToast t = pending_.dequeue();
    current_ = t;
    // position_ and bubble_ must both be set before place(), which reads them.
    position_ = t.position;
    auto* label = new ToastBubble(t.message, view_);
    bubble_ = label;
    place();
    label->show();
    keepOnTop(label);
    fade(label, 0, 1);
    // With the default duration the fade-out starts at 3000 ms and the bubble is deleted at 3200
    // ms, when the next one follows. The fade-in runs inside the duration, not before it.
    const quint64 generation = ++generation_;
    QPointer<ToastBubble> guard(label);
    Scheduler::shared().after(this, t.durationMs, [this, guard, generation] {
      if (!guard || generation != generation_) return;
      fade(guard, 1, 0);
      Scheduler::shared().after(this, Toast::kFadeMs, [this, guard, generation] {
        // A clear() or a cover may have come during the fade. Going on would call showNext() while
        // a newer bubble is up and overwrite bubble_.
        if (generation != generation_) return;
        delete guard.data();
        showNext();
      });
    });
  }

  void place() {
    ToastBubble* label = bubble_;
    if (!label || !view_) return;
    const QSize size = label->sizeFor(view_->width());
    const QMargins safe = safeInsets();
    int y = 0;
    switch (position_) {
      case ToastPosition::Top: y = safe.top() + kEdgeSpacing; break;
      case ToastPosition::Center: y = (view_->height() - size.height()) / 2; break;
      // In a view 800 high with a bottom inset of 34, a bubble 40 high gets y = 800 - 34 - 10 - 40
      // = 716.
      case ToastPosition::Bottom: y = view_->height() - safe.bottom() - kEdgeSpacing - size.height(); break;
    }
    label->setGeometry((view_->width() - size.width()) / 2, y, size.width(), size.height());
  }

  // The part of the window's safe-area insets that falls inside the view.
  QMargins safeInsets() const {
    auto* window = qobject_cast<Window*>(view_->window());
    if (!window) return {};
    const QMargins insets = window->safeAreaInsets();
    const QRect inWindow(view_->mapTo(window, QPoint(0, 0)), view_->size());
    // With a top inset of 44, a view that starts 20 below the window's top keeps 24 of it, and one
    // that starts at 44 or lower keeps 0. The + 1 is there because QRect::bottom() is the last row
    // inside. The sides stay 0, as place() centres the bubble across.
    return QMargins(0, std::max(0, insets.top() - inWindow.top()), 0,
                    std::max(0, inWindow.bottom() + 1 - (window->height() - insets.bottom())));
  }

  static void fade(QWidget* w, qreal from, qreal to) {
    // Setting an effect deletes the widget's previous one, and the animation of that effect goes
    // with it as its child. A fade-out that begins during the fade-in therefore replaces it
    // instead of competing with it.
    auto* effect = new QGraphicsOpacityEffect(w);
    effect->setOpacity(from);
    w->setGraphicsEffect(effect);
    auto* anim = new QPropertyAnimation(effect, "opacity", effect);
    anim->setDuration(int(Toast::kFadeMs));
    anim->setStartValue(from);
    anim->setEndValue(to);
    anim->start(QAbstractAnimation::DeleteWhenStopped);
  }

  QPointer<QWidget> view_;
  QPointer<ToastBubble> bubble_;
  PendingToast current_;
  QQueue<PendingToast> pending_;
  ToastPosition position_ = ToastPosition::Bottom;
  quint64 generation_ = 0;
};

// The square behind the activity wheel; it follows the view's size and keeps its place.
class ToastActivity : public QWidget {
 public:
  ToastActivity(QWidget* view, ToastPosition position) : QWidget(view), view_(view), position_(position) {
    setObjectName(kActivityName);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    wheel_ = new ActivityIndicatorView(ActivityIndicatorView::Style::Large, this);
    wheel_->setColor(Qt::white);
    view->installEventFilter(this);
    // The wheel must exist by now, because place() lays it out as well.
    place();
    show();
    keepOnTop(this);
    wheel_->startAnimating();
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (watched == view_ && e->type() == QEvent::Resize) place();
    return false;
  }
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    paintBackdrop(p, rect());
  }

 private:
  void place() {
    if (!view_) return;
    const int x = (view_->width() - kActivitySide) / 2;
    int y = (view_->height() - kActivitySide) / 2;
    // Measured from the view's own edges, without the safe-area insets used for a bubble. Center
    // keeps the y computed above.
    if (position_ == ToastPosition::Top) y = kEdgeSpacing;
    if (position_ == ToastPosition::Bottom) y = view_->height() - kEdgeSpacing - kActivitySide;
    setGeometry(x, y, kActivitySide, kActivitySide);
    const QSize wheel = wheel_->sizeHint();
    wheel_->setGeometry((kActivitySide - wheel.width()) / 2, (kActivitySide - wheel.height()) / 2, wheel.width(),
                        wheel.height());
  }

  QPointer<QWidget> view_;
  ToastPosition position_;
  ActivityIndicatorView* wheel_;
};

Toast::Observer& observer() {
  static Toast::Observer o;
  return o;
}

ToastQueue* queueOf(const QWidget* view, bool create) {
  if (!view) return nullptr;
  // Direct children only, or a nested view's queue could be taken for this one's. ToastQueue has
  // no Q_OBJECT, so the cast is unchecked and relies on no other child bearing this name.
  auto* q = static_cast<ToastQueue*>(view->findChild<QObject*>(kQueueName, Qt::FindDirectChildrenOnly));
  if (!q && create) q = new ToastQueue(const_cast<QWidget*>(view));
  return q;
}

}  // namespace

namespace Toast {

void makeToast(QWidget* view, const QString& message, qint64 durationMs, ToastPosition position) {
  // The observer gets the duration as passed in, before a negative one is raised to 0, and is
  // called even for a null view, which gets no toast.
  if (observer()) observer()(view, message, durationMs, position);
  if (ToastQueue* q = queueOf(view, true)) q->add({message, std::max<qint64>(0, durationMs), position});
}

void hideAllToasts(QWidget* view) {
  if (ToastQueue* q = queueOf(view, false)) q->clear();
}

QString currentToast(const QWidget* view) {
  ToastQueue* q = queueOf(view, false);
  return q && q->bubble() ? q->bubble()->text() : QString();
}

int queuedToastCount(const QWidget* view) {
  ToastQueue* q = queueOf(view, false);
  return q ? q->queued() : 0;
}

QWidget* currentToastView(const QWidget* view) {
  ToastQueue* q = queueOf(view, false);
  return q ? q->bubble() : nullptr;
}

void makeToastActivity(QWidget* view, ToastPosition position) {
  if (!view || toastActivityView(view)) return;
  new ToastActivity(view, position);
}

void hideToastActivity(QWidget* view) { delete toastActivityView(view); }

QWidget* toastActivityView(const QWidget* view) {
  if (!view) return nullptr;
  return view->findChild<QWidget*>(kActivityName, Qt::FindDirectChildrenOnly);
}

void setObserverForTesting(Observer o) { observer() = std::move(o); }

}  // namespace Toast
}  // namespace platform
