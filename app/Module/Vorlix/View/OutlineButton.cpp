/*
 * Paints a rounded border over whatever the base button draws, and offers the matching outline as
 * a path; both cap the radius at half the shorter side.
 */
#include "Module/Vorlix/View/OutlineButton.h"

#include <QPainter>
#include <QPainterPath>

void OutlineButton::setCornerRadius(qreal radius) {
  radius_ = radius;
  update();
}

void OutlineButton::setBorder(const QColor& color, qreal width) {
  borderColor_ = color;
  borderWidth_ = width;
  update();
}

QPainterPath OutlineButton::outline() const {
  const QRectF r = QRectF(rect());
  const qreal radius = std::min({radius_, r.width() / 2, r.height() / 2});
  QPainterPath path;
  path.addRoundedRect(r, radius, radius);
  return path;
}

void OutlineButton::paintEvent(QPaintEvent* e) {
  platform::Button::paintEvent(e);
  if (borderWidth_ <= 0) return;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const qreal in = borderWidth_ / 2;
  // A pen straddles its path, so the path moves in by half the border to keep the stroke within
  // bounds. The radius shrinks too: radius 10 and border 2 give a path of radius 9, whose outer
  // edge is 10.
  const QRectF r = QRectF(rect()).adjusted(in, in, -in, -in);
  const qreal radius = std::max<qreal>(0, std::min({radius_, r.width() / 2, r.height() / 2}) - in);
  p.setPen(QPen(borderColor_, borderWidth_));
  p.setBrush(Qt::NoBrush);
  p.drawRoundedRect(r, radius, radius);
}
