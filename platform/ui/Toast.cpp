#include "platform/ui/Toast.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPointer>
#include <QPropertyAnimation>
#include <QQueue>

#include "platform/foundation/Scheduler.h"
#include "platform/ui/Window.h"

namespace platform {
namespace {

constexpr int kPadding = 10;       // inside the bubble
constexpr int kEdgeSpacing = 10;   // between the bubble and the safe area's edge
constexpr double kMaxWidthRatio = 0.8;
const char* kQueueName = "platform_toast_queue";

struct PendingToast {
  QString message;
  qint64 durationMs;
  ToastPosition position;
};

// Lives as a child of the view, so the queue goes with it.
class ToastQueue : public QObject {
 public:
  explicit ToastQueue(QWidget* view) : QObject(view), view_(view) {
    setObjectName(kQueueName);
    view->installEventFilter(this);
  }

  void add(PendingToast t) {
    pending_.enqueue(std::move(t));
    if (!bubble_) showNext();
  }

  void clear() {
    pending_.clear();
    ++generation_;
    delete bubble_.data();
  }

  QLabel* bubble() const { return bubble_; }
  int queued() const { return int(pending_.size()); }

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (watched == view_ && e->type() == QEvent::Resize) place();
    return false;
  }

 private:
  void showNext() {
    if (pending_.isEmpty() || !view_) return;
    const PendingToast t = pending_.dequeue();
    position_ = t.position;
    auto* label = new QLabel(view_);
    label->setTextFormat(Qt::PlainText);
    label->setText(t.message);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignCenter);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    label->setStyleSheet(QStringLiteral("QLabel { background-color: rgba(0, 0, 0, 204); color: white;"
                                        " border-radius: 10px; padding: %1px; font-size: 16px; }")
                             .arg(kPadding));
    bubble_ = label;
    place();
    label->raise();
    label->show();
    fade(label, 0, 1);
    const quint64 generation = ++generation_;
    QPointer<QLabel> guard(label);
    Scheduler::shared().after(t.durationMs, [this, guard, generation] {
      if (!guard || generation != generation_) return;
      fade(guard, 1, 0);
      Scheduler::shared().after(Toast::kFadeMs, [this, guard, generation] {
        if (generation != generation_) return;
        delete guard.data();
        showNext();
      }, this);
    }, this);
  }

  void place() {
    QLabel* label = bubble_;
    if (!label || !view_) return;
    const int maxWidth = int(view_->width() * kMaxWidthRatio);
    const int textWidth = std::max(1, maxWidth - 2 * kPadding);
    const QFontMetrics fm(label->font());
    const QRect text = fm.boundingRect(QRect(0, 0, textWidth, 100000), Qt::TextWordWrap | Qt::AlignCenter,
                                       label->text());
    const QSize size(std::min(maxWidth, text.width() + 2 * kPadding + 2), text.height() + 2 * kPadding);
    const QMargins safe = safeInsets();
    int y = 0;
    switch (position_) {
      case ToastPosition::Top: y = safe.top() + kEdgeSpacing; break;
      case ToastPosition::Center: y = (view_->height() - size.height()) / 2; break;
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
    return QMargins(0, std::max(0, insets.top() - inWindow.top()), 0,
                    std::max(0, inWindow.bottom() + 1 - (window->height() - insets.bottom())));
  }

  static void fade(QWidget* w, qreal from, qreal to) {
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
  QPointer<QLabel> bubble_;
  QQueue<PendingToast> pending_;
  ToastPosition position_ = ToastPosition::Bottom;
  quint64 generation_ = 0;
};

ToastQueue* queueOf(const QWidget* view, bool create) {
  if (!view) return nullptr;
  auto* q = static_cast<ToastQueue*>(view->findChild<QObject*>(kQueueName, Qt::FindDirectChildrenOnly));
  if (!q && create) q = new ToastQueue(const_cast<QWidget*>(view));
  return q;
}

}  // namespace

namespace Toast {

void makeToast(QWidget* view, const QString& message, qint64 durationMs, ToastPosition position) {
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

}  // namespace Toast
}  // namespace platform
