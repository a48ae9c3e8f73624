#include "platform/media/VectorAnimationView.h"

#include <QPainter>

#include <cmath>

namespace platform {

VectorAnimationView::VectorAnimationView(const QString& name, QWidget* parent)
    : VectorAnimationView(VectorAnimationPlayer::make(name), parent) {}

VectorAnimationView::VectorAnimationView(std::unique_ptr<VectorAnimationPlayer> player, QWidget* parent)
    : QWidget(parent), player_(std::move(player)) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  connect(player_.get(), &VectorAnimationPlayer::frameChanged, this, qOverload<>(&QWidget::update));
}

VectorAnimationView::~VectorAnimationView() = default;

void VectorAnimationView::setContentMode(ContentMode mode) {
  if (mode == contentMode_) return;
  contentMode_ = mode;
  update();
}

QRectF VectorAnimationView::animationRect() const {
  const QSizeF natural = player_->animationSize();
  const QRectF bounds = rect();
  if (natural.isEmpty() || bounds.isEmpty()) return {};
  if (contentMode_ == ContentMode::ScaleToFill) return bounds;
  const QSizeF placed = natural.scaled(
      bounds.size(), contentMode_ == ContentMode::AspectFit ? Qt::KeepAspectRatio : Qt::KeepAspectRatioByExpanding);
  return QRectF(bounds.x() + (bounds.width() - placed.width()) / 2,
                bounds.y() + (bounds.height() - placed.height()) / 2, placed.width(), placed.height());
}

void VectorAnimationView::paintEvent(QPaintEvent*) {
  const QRectF target = animationRect();
  if (target.isEmpty()) return;
  // Drawn at the screen's pixel density, so the vectors stay sharp.
  const qreal dpr = devicePixelRatioF();
  const QSize pixels(int(std::ceil(target.width() * dpr)), int(std::ceil(target.height() * dpr)));
  const int frame = player_->currentFrameIndex();
  if (picture_.size() != pixels || pictureFrame_ != frame) {
    picture_ = QImage();  // let go first: the player may draw the new frame into the same pixels
    picture_ = player_->renderFrame(pixels);
    pictureFrame_ = frame;
  }
  if (picture_.isNull()) return;
  QPainter p(this);
  p.setClipRect(rect());
  // A frame that lands pixel for pixel (the usual case: it is drawn at the pixels it fills)
  // is copied as it is. Smoothing it would change nothing on screen, but it takes the raster
  // engine off its plain copy onto a path that splits the picture over pool threads: at
  // launch, the logo's first frame started them inside the first paint.
  const auto whole = [](qreal v) { return std::abs(v - std::round(v)) < 1e-6; };
  const bool exact = picture_.size() == pixels && whole(target.x() * dpr) && whole(target.y() * dpr) &&
                     whole(target.width() * dpr) && whole(target.height() * dpr);
  if (!exact) p.setRenderHint(QPainter::SmoothPixmapTransform);
  p.drawImage(target, picture_);
}

}  // namespace platform
