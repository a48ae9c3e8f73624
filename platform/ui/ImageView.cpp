#include "platform/ui/ImageView.h"

#include <QPainter>

#include "platform/foundation/Scheduler.h"
#include "platform/ui/Button.h"

namespace platform {

ImageView::ImageView(QWidget* parent) : QWidget(parent) {}

ImageView::~ImageView() {
  if (ticker_) ticker_->invalidate();
}

void ImageView::setImage(const QImage& image, const QMarginsF& capInsets) {
  image_ = image;
  capInsets_ = capInsets;
  updateGeometry();
  update();
}

void ImageView::setAnimationImages(const QList<QImage>& frames) {
  frames_ = frames;
  updateTicking();
  update();
}

void ImageView::startAnimating() {
  animating_ = true;
  startMs_ = Scheduler::shared().monotonicMs();
  updateTicking();
  update();
}

void ImageView::stopAnimating() {
  animating_ = false;
  updateTicking();
  update();
}

int ImageView::currentFrameIndex() const {
  if (!animating_ || frames_.isEmpty() || duration_ <= 0) return 0;
  const double frameMs = duration_ * 1000 / frames_.size();
  const qint64 elapsed = Scheduler::shared().monotonicMs() - startMs_;
  return int(qint64(elapsed / frameMs) % frames_.size());
}

void ImageView::updateTicking() {
  const bool tick = animating_ && isVisible() && frames_.size() > 1 && duration_ > 0;
  if (tick == bool(ticker_)) return;
  if (!tick) {
    ticker_->invalidate();
    ticker_.reset();
    return;
  }
  const qint64 interval = std::max<qint64>(1, qint64(duration_ * 1000 / frames_.size()));
  ticker_ = Scheduler::shared().repeating(interval, [this] { update(); });
}

void ImageView::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  updateTicking();
}

void ImageView::hideEvent(QHideEvent* e) {
  QWidget::hideEvent(e);
  updateTicking();
}

QSize ImageView::sizeHint() const {
  const QImage& shown = (animating_ && !frames_.isEmpty()) ? frames_.first() : image_;
  return shown.isNull() ? QSize(0, 0) : shown.deviceIndependentSize().toSize();
}

void ImageView::paintEvent(QPaintEvent*) {
  const QImage& shown = (animating_ && !frames_.isEmpty()) ? frames_.at(currentFrameIndex()) : image_;
  if (shown.isNull()) return;
  QPainter p(this);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  if (!capInsets_.isNull() && &shown == &image_)
    drawStretchable(p, QRectF(rect()), StretchableImage{shown, capInsets_});
  else
    p.drawImage(QRectF(rect()), shown);
}

}  // namespace platform
