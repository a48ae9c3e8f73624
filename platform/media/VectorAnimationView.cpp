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
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  p.drawImage(target, picture_);
}

}  // namespace platform
