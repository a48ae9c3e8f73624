#include "Common/View/ToastView.h"

#include <QEasingCurve>
#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

#include <algorithm>
#include <memory>

#include "Common/View/Theme.h"
#include "Core/UtilsText.h"
#include "platform/foundation/Scheduler.h"
#include "platform/ui/DisplayLink.h"

namespace {
// The text's inset in the bubble: leading, top, trailing, bottom.
constexpr int kLeft = 62, kTop = 20, kRight = 62, kBottom = 16;
constexpr int kContainerMargin = 45;

// The phone's ease-out curve.
QEasingCurve easeOut() {
  QEasingCurve curve(QEasingCurve::BezierSpline);
  curve.addCubicBezierSegment(QPointF(0, 0), QPointF(0.58, 1), QPointF(1, 1));
  return curve;
}
}  // namespace

ToastView::ToastView(const QString& message, QWidget* parent) : QWidget(parent), messageLabel_(new QLabel(this)) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  messageLabel_->setTextFormat(Qt::PlainText);
  messageLabel_->setFont(Theme::font(Theme::kBold, 18));
  messageLabel_->setText(message);
  messageLabel_->setAlignment(Qt::AlignCenter);
  messageLabel_->setWordWrap(true);
  QPalette palette = messageLabel_->palette();
  palette.setColor(QPalette::WindowText, Theme::themeGreen());
  messageLabel_->setPalette(palette);
}

qreal ToastView::cornerRadius(qreal height) { return height * 0.5 < 21 ? 10 : 21; }

QSize ToastView::sizeFor(int maxWidth) const {
  const QSize text = wrappedTextSize(messageLabel_->font(), messageLabel_->text(), maxWidth - kLeft - kRight);
  return QSize(text.width() + kLeft + kRight, text.height() + kTop + kBottom);
}

QSize ToastView::sizeHint() const { return sizeFor(QWIDGETSIZE_MAX); }

void ToastView::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  layoutLabel();
}

void ToastView::layoutLabel() {
  messageLabel_->setGeometry(kLeft, kTop, std::max(0, width() - kLeft - kRight), std::max(0, height() - kTop - kBottom));
}

void ToastView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const qreal radius = cornerRadius(height());
  QPainterPath bubble;
  bubble.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
  p.fillPath(bubble, Theme::toastBackground());
  p.setPen(QPen(Theme::toastBorder(), 1));
  p.drawPath(bubble);
}

void ToastView::place() {
  QWidget* container = parentWidget();
  if (!container) return;
  const QSize s = sizeFor(std::max(1, container->width() - 2 * kContainerMargin));
  setGeometry((container->width() - s.width()) / 2, (container->height() - s.height()) / 2, s.width(), s.height());
  layoutLabel();  // a toast in a container not yet shown gets no resize event
}

bool ToastView::eventFilter(QObject* watched, QEvent* e) {
  if (watched == parentWidget() && e->type() == QEvent::Resize) place();
  return false;
}

void ToastView::setOpacity(qreal opacity) {
  opacity_ = opacity;
  auto* effect = qobject_cast<QGraphicsOpacityEffect*>(graphicsEffect());
  if (!effect) {
    effect = new QGraphicsOpacityEffect(this);
    setGraphicsEffect(effect);
  }
  effect->setOpacity(opacity);
}

ToastView* ToastView::show(const QString& message, QWidget* container, double duration) {
  if (!container) return nullptr;
  auto* toast = new ToastView(message, container);
  container->installEventFilter(toast);
  toast->place();
  toast->raise();
  toast->QWidget::show();

  // After its stay, the fade runs on the display link; the end is timed on its own, so
  // the toast is gone exactly 0.3 s later whatever the frame rate.
  QPointer<ToastView> self(toast);
  const qint64 stayMs = std::max<qint64>(0, qint64(duration * 1000));
  auto link = std::make_shared<std::unique_ptr<platform::DisplayLink>>();
  platform::Scheduler::shared().after(
      stayMs,
      [self, link] {
        const qint64 start = platform::Scheduler::shared().monotonicMs();
        *link = std::make_unique<platform::DisplayLink>([self, start](qint64 now) {
          if (!self) return;
          const qreal t = std::clamp(qreal(now - start) / kFadeMs, qreal(0), qreal(1));
          self->setOpacity(1 - easeOut().valueForProgress(t));
        });
        (*link)->start();
        platform::Scheduler::shared().after(
            kFadeMs,
            [self, link] {
              link->reset();
              if (!self) return;
              self->setOpacity(0);
              self->QWidget::hide();
              self->deleteLater();
            },
            self);
      },
      toast);
  return toast;
}
