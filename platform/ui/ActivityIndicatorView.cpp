#include "platform/ui/ActivityIndicatorView.h"

#include <QPainter>

#include <cmath>

#include "platform/foundation/Scheduler.h"

namespace platform {

namespace {
constexpr qint64 kStepMs = 1000 / ActivityIndicatorView::kSpokes;
}  // namespace

ActivityIndicatorView::ActivityIndicatorView(Style style, QWidget* parent)
    : QWidget(parent), style_(style), color_(style == Style::Large ? QColor(255, 255, 255) : QColor(142, 142, 147)) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  resize(sizeHint());
  QWidget::setVisible(false);  // hidden while stopped
}

ActivityIndicatorView::~ActivityIndicatorView() {
  if (timer_) timer_->invalidate();
}

QSize ActivityIndicatorView::sizeHint() const { return style_ == Style::Large ? QSize(37, 37) : QSize(20, 20); }

void ActivityIndicatorView::setColor(const QColor& color) {
  color_ = color;
  update();
}

void ActivityIndicatorView::startAnimating() {
  if (animating_) return;
  animating_ = true;
  if (hidesWhenStopped_) show();
  updateTimer();
  update();
}

void ActivityIndicatorView::stopAnimating() {
  if (!animating_) return;
  animating_ = false;
  updateTimer();
  if (hidesWhenStopped_) hide();
  update();
}

void ActivityIndicatorView::setHidesWhenStopped(bool hides) {
  hidesWhenStopped_ = hides;
  // One that does not hide while stopped shows from now on: it was made hidden only
  // because it hid while stopped (a refresh control's spinner never showed otherwise).
  if (!hides)
    show();
  else if (!animating_)
    hide();
}

void ActivityIndicatorView::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  updateTimer();
}

void ActivityIndicatorView::hideEvent(QHideEvent* e) {
  QWidget::hideEvent(e);
  updateTimer();
}

// Turning costs a repaint a step: only while animating and actually shown.
void ActivityIndicatorView::updateTimer() {
  const bool run = animating_ && isVisible();
  if (run == bool(timer_)) return;
  if (timer_) {
    timer_->invalidate();
    timer_.reset();
    return;
  }
  timer_ = Scheduler::shared().repeating(kStepMs, [this] {
    phase_ = (phase_ + 1) % kSpokes;
    update();
  });
}

void ActivityIndicatorView::paintEvent(QPaintEvent*) {
  if (!animating_ && hidesWhenStopped_) return;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const qreal side = std::min(width(), height());
  const qreal outer = side / 2, inner = outer * 0.45, thickness = std::max<qreal>(1.5, side * 0.09);
  p.translate(width() / 2.0, height() / 2.0);
  for (int i = 0; i < kSpokes; ++i) {
    // The brightest spoke is the phase; the ones behind it fade out.
    const int behind = (phase_ - i + kSpokes) % kSpokes;
    QColor c = color_;
    c.setAlphaF(float(c.alphaF() * (animating_ ? std::max(0.25, 1.0 - behind * 0.075) : 0.25)));
    QPen pen(c, thickness, Qt::SolidLine, Qt::RoundCap);
    p.setPen(pen);
    const double angle = 2 * M_PI * i / kSpokes - M_PI / 2;
    const QPointF dir(std::cos(angle), std::sin(angle));
    p.drawLine(dir * inner, dir * (outer - thickness / 2));
  }
}

}  // namespace platform
