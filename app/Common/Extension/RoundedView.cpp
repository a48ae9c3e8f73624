#include "Common/Extension/RoundedView.h"

#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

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

namespace {

// What a rounded view looks like at a size: drawn once and shared by every view that looks
// the same (a list's cards each have two). A view repaints whenever something over it does,
// as a clip's every frame; filling an antialiased outline each time cost the main thread
// far more than copying the picture, and large fills wait on Qt's painting threads.
struct Look {
  QSize pixels;
  qreal ratio;
  QRgb fill;
  qreal radius;
  unsigned corners;
  QRgb border;
  qreal borderWidth;
  bool operator==(const Look&) const = default;
};

QPainterPath outline(const QRectF& r, qreal radius, unsigned corners) {
  QPainterPath path;
  if (corners == RoundedView::AllCorners) {
    path.addRoundedRect(r, radius, radius);
    return path;
  }
  // Each corner rounded or square on its own.
  auto round = [&](RoundedView::Corner c) { return (corners & c) ? radius : 0.0; };
  const qreal tl = round(RoundedView::TopLeft), tr = round(RoundedView::TopRight),
              br = round(RoundedView::BottomRight), bl = round(RoundedView::BottomLeft);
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
  return path;
}

QImage drawn(const Look& look, const QSize& size) {
  static QList<std::pair<Look, QImage>> looks;  // main thread; the looks the views hold
  for (const auto& [l, image] : std::as_const(looks))
    if (l == look) return image;
  QImage image(look.pixels, QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(look.ratio);
  image.fill(Qt::transparent);
  {
    const qreal inset = look.borderWidth > 0 ? look.borderWidth / 2 : 0;
    const QRectF r = QRectF(QPointF(0, 0), QSizeF(size)).adjusted(inset, inset, -inset, -inset);
    const qreal radius = std::min({look.radius, r.width() / 2, r.height() / 2});
    const QPainterPath path = outline(r, radius, look.corners);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillPath(path, QColor::fromRgba(look.fill));
    if (look.borderWidth > 0) p.strokePath(path, QPen(QColor::fromRgba(look.border), look.borderWidth));
  }
  // A look no view holds any more is let go: the cache keeps only what is painted.
  looks.removeIf([](const auto& entry) { return entry.second.isDetached(); });
  looks.append({look, image});
  return image;
}

}  // namespace

void RoundedView::paintEvent(QPaintEvent* e) {
  QPainter p(this);
  const qreal ratio = p.device() ? p.device()->devicePixelRatioF() : devicePixelRatioF();
  const QSize pixels = (QSizeF(size()) * ratio).toSize();
  if (pixels.isEmpty()) return;
  const Look look{pixels, ratio, fill_.rgba(), radius_, corners_, borderColor_.rgba(), borderWidth_};
  picture_ = drawn(look, size());
  const QRect dirty = e->rect() & rect();
  p.drawImage(dirty, picture_, QRectF(QPointF(dirty.topLeft()) * ratio, QSizeF(dirty.size()) * ratio));
}
