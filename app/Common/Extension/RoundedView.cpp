#include "Common/Extension/RoundedView.h"

#include <QPainter>
#include <QPainterPath>

RoundedView::RoundedView(const QColor& fill, qreal cornerRadius, QWidget* parent)
    : QWidget(parent), fill_(fill), radius_(cornerRadius) {}

void RoundedView::setFillColor(const QColor& c) {
  fill_ = c;
  update();
}

void RoundedView::setCornerRadius(qreal r, unsigned corners) {
  radius_ = r;
  corners_ = corners;
  update();
}

void RoundedView::setBorder(const QColor& color, qreal width) {
  borderColor_ = color;
  borderWidth_ = width;
  update();
}

void RoundedView::paintEvent(QPaintEvent*) {
  const qreal inset = borderWidth_ > 0 ? borderWidth_ / 2 : 0;
  const QRectF r = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
  const qreal radius = std::min({radius_, r.width() / 2, r.height() / 2});
  QPainterPath path;
  if (corners_ == AllCorners) {
    path.addRoundedRect(r, radius, radius);
  } else {
    // Each corner rounded or square on its own.
    auto round = [&](Corner c) { return (corners_ & c) ? radius : 0.0; };
    const qreal tl = round(TopLeft), tr = round(TopRight), br = round(BottomRight), bl = round(BottomLeft);
    path.moveTo(r.left() + tl, r.top());
    path.lineTo(r.right() - tr, r.top());
    if (tr > 0) path.arcTo(QRectF(r.right() - 2 * tr, r.top(), 2 * tr, 2 * tr), 90, -90);
    path.lineTo(r.right(), r.bottom() - br);
    if (br > 0) path.arcTo(QRectF(r.right() - 2 * br, r.bottom() - 2 * br, 2 * br, 2 * br), 0, -90);
    path.lineTo(r.left() + bl, r.bottom());
    if (bl > 0) path.arcTo(QRectF(r.left(), r.bottom() - 2 * bl, 2 * bl, 2 * bl), 270, -90);
    path.lineTo(r.left(), r.top() + tl);
    if (tl > 0) path.arcTo(QRectF(r.left(), r.top(), 2 * tl, 2 * tl), 180, -90);
    path.closeSubpath();
  }
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.fillPath(path, fill_);
  if (borderWidth_ > 0) p.strokePath(path, QPen(borderColor_, borderWidth_));
}
