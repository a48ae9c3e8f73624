#include "Common/Extension/UIImageExtension.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

#include "Common/Extension/GradientLayerView.h"
#include "Core/UtilsStore.h"

namespace UIImage {

namespace {

QImage blankImage(const QSizeF& size) {
  if (!(size.width() > 0) || !(size.height() > 0)) return {};
  const qreal scale = UtilsStore::screenScale();
  QImage img(int(std::ceil(size.width() * scale)), int(std::ceil(size.height() * scale)),
             QImage::Format_ARGB32_Premultiplied);
  if (img.isNull()) return {};
  img.setDevicePixelRatio(scale);
  img.fill(Qt::transparent);
  return img;
}

}  // namespace

QImage imageWithColor(const QColor& color, const QSizeF& size, std::optional<qreal> cornerRadius) {
  QImage img = blankImage(size);
  if (img.isNull()) return img;
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF r(QPointF(0, 0), size);
  if (cornerRadius && *cornerRadius > 0) {
    QPainterPath path;
    path.addRoundedRect(r, *cornerRadius, *cornerRadius);
    p.fillPath(path, color);
  } else {
    p.fillRect(r, color);
  }
  return img;
}

QImage gradientImage(const std::optional<QList<QColor>>& colors, const QSizeF& size, qreal cornerRadius,
                     QPointF start, QPointF end) {
  if (!colors) return {};
  QImage img = blankImage(size);
  if (img.isNull()) return img;
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF r(QPointF(0, 0), size);
  QPainterPath path;
  path.addRoundedRect(r, cornerRadius, cornerRadius);
  p.fillPath(path, GradientLayerView::linearGradient(*colors, std::nullopt, r, start, end));
  return img;
}

}  // namespace UIImage
