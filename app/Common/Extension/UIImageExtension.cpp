/*
 * Draws flat and gradient pictures, crops pictures to an aspect and stamps text on them, returning
 * new QImage values. The drawn kinds share blankImage, whose device pixel ratio lets them paint in
 * points. Cropping and stamping count in raw pixels and put the source's ratio back at the end.
 * appWatermarked chains these two and keeps the previous picture when a step gives a null one.
 */
#include "Common/Extension/UIImageExtension.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

#include "Common/Extension/GradientLayerView.h"
#include "Common/View/GradientLabel.h"
#include "Common/View/Theme.h"
#include "Core/UtilsStore.h"
#include "platform/ui/ImageAssets.h"

namespace UIImage {

namespace {

// Drawn pictures (button faces, fills) are for the display: at its density, like the assets.
QImage blankImage(const QSizeF& size) {
  // Written as negated comparisons so that a NaN side is refused too.
  if (!(size.width() > 0) || !(size.height() > 0)) return {};
  const qreal scale = platform::assetScale();
  // Rounded up so a fractional edge still gets its pixel: 10.3 points at scale 2 is 20.6, hence 21
  // pixels.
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

QImage cropped(const QImage& image, SizeType size) {
  if (image.isNull()) return {};
  const int w = image.width(), h = image.height();
  const double a = aspect(size);
  QRect crop;
  // With an aspect of 1, a 1920x1080 picture keeps 1080x1080 starting at x = 420, and a 1080x1920
  // one keeps 1080x1080 starting at y = 0.
  if (a <= double(w) / double(h))
    crop = QRect(0, 0, int(a * h), h);  // wider: the middle
  else
    crop = QRect(0, 0, w, int(w / a));  // taller: the top
  if (crop.width() < w) crop.moveLeft((w - crop.width()) / 2);
  crop = crop.intersected(image.rect());
  // Truncation can leave nothing: a 1x1 picture at an aspect of 0.5 gets a width of int(0.5) = 0.
  if (crop.isEmpty()) return {};
  QImage out = image.copy(crop);
  out.setDevicePixelRatio(image.devicePixelRatio());
  return out;
}

QImage addingWatermark(const QImage& image, const QString& text, const QFont& font, const QList<QColor>& colors) {
  if (image.isNull()) return {};
  const QImage stamp = GradientLabel::renderText(text, font, colors, UtilsStore::screenScale());
  QImage out = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  if (out.isNull()) return {};
  // At ratio 1 the painter's units are the picture's pixels, which the 20-pixel inset below relies
  // on.
  out.setDevicePixelRatio(1);
  if (!stamp.isNull()) {
    // The stamp's size in points counts as pixels of the picture.
    const QSizeF size = stamp.deviceIndependentSize();
    // On a 1000x1000 picture a 200x40 stamp lands at (780, 940).
    const QRectF target(out.width() - size.width() - 20, out.height() - size.height() - 20, size.width(),
                        size.height());
    QPainter p(&out);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(target, stamp);
  }
  out.setDevicePixelRatio(image.devicePixelRatio());
  return out;
}

qreal watermarkFontSize(qreal pictureWidth) {
  // On a screen 390 wide, a picture of 330 gives 24 and one of 660 gives 48; from 165 down the
  // size stays at 12.
  return 24.0 * std::max(pictureWidth / (UtilsStore::screenWidth() - 60.0), 0.5);
}

QImage appWatermarked(const QImage& picture, std::optional<SizeType> size) {
  if (picture.isNull()) return picture;
  // Measured before the crop, so the font size follows the uncropped width.
  const qreal width = picture.deviceIndependentSize().width();
  QImage base = picture;
  if (size) {
    const QImage crop = cropped(picture, *size);
    if (!crop.isNull()) base = crop;
  }
  const QFont font = Theme::font(Theme::kBlack, watermarkFontSize(width));
  const QImage stamped = addingWatermark(base, QStringLiteral("Pellora"), font, Theme::themeGradient());
  return stamped.isNull() ? base : stamped;
}

}  // namespace UIImage
