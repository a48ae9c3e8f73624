/*
 * Puts a message in a bubble sized to its text, keeps it centred while its container resizes, and
 * removes it by itself. show() runs the whole life: it makes the toast a child of the container,
 * watches the container's size, places the bubble, then schedules the stay, the fade and the
 * deletion. The caller need not delete the toast, and must not use the returned pointer once the
 * fade is over.
 */
#include "Common/View/ToastView.h"

#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

#include <algorithm>

#include "Common/View/Theme.h"
#include "Core/UtilsText.h"
#include "platform/foundation/Scheduler.h"
#include "platform/ui/ViewAnimation.h"

namespace {
// The text's inset in the bubble: leading, top, trailing, bottom.
constexpr int kLeft = 62, kTop = 20, kRight = 62, kBottom = 16;
constexpr int kContainerMargin = 45;
}  // namespace

ToastView::ToastView(const QString& message, QWidget* parent) : QWidget(parent), messageLabel_(new QLabel(this)) {
  // Clicks go through to whatever lies under the bubble.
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

qreal ToastView::opacity() const { return platform::viewAlpha(this); }

// A height of 41 has a half of 20.5 and gets 10; at 42 the half is exactly 21 and the radius is
// 21.
qreal ToastView::cornerRadius(qreal height) { return height * 0.5 < 21 ? 10 : 21; }

QSize ToastView::sizeFor(int maxWidth) const {
  // The text wraps in what the insets leave: a limit of 310 leaves 310 - 124 = 186. The insets are
  // then added back to the measured size, so a short text gives a narrower bubble.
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
  // The 1-pixel rim is centred on its path, so half a pixel inwards on each side keeps it inside
  // the widget.
  bubble.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
  p.fillPath(bubble, Theme::toastBackground());
  p.setPen(QPen(Theme::toastBorder(), 1));
  p.drawPath(bubble);
}

void ToastView::place() {
  QWidget* container = parentWidget();
  if (!container) return;
  // A container 400 wide allows the bubble 400 - 2 * 45 = 310.
  const QSize s = sizeFor(std::max(1, container->width() - 2 * kContainerMargin));
  setGeometry((container->width() - s.width()) / 2, (container->height() - s.height()) / 2, s.width(), s.height());
  layoutLabel();  // a toast in a container not yet shown gets no resize event
}

bool ToastView::eventFilter(QObject* watched, QEvent* e) {
  if (watched == parentWidget() && e->type() == QEvent::Resize) place();
  // Returning false lets the container handle its own resize as usual.
  return false;
}

ToastView* ToastView::show(const QString& message, QWidget* container, double duration) {
  if (!container) return nullptr;
  auto* toast = new ToastView(message, container);
  container->installEventFilter(toast);
  toast->place();
  platform::addSubview(container, toast);

  // After its stay, one eased fade to nothing; the toast goes when the fade completes.
  QPointer<ToastView> self(toast);
  // A duration of 1.5 stays 1500 ms; a negative one starts the fade without a stay.
  const qint64 stayMs = std::max<qint64>(0, qint64(duration * 1000));
  platform::Scheduler::shared().after(toast, stayMs,
      [self] {
        platform::ViewAnimation::animate(
            kFadeMs / 1000.0, [self] { platform::setViewAlpha(self, 0); },
            [self](bool) {
              // The container may have been destroyed during the fade, taking the toast with it.
              if (!self) return;
              platform::removeFromSuperview(self);
              // Deferred to the event loop, since this still runs inside the animation's
              // completion.
              self->deleteLater();
            },
            platform::ViewAnimation::Curve::EaseOut);
      });
  return toast;
}
