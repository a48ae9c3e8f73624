/*
 * Paints text filled with a horizontal gradient, both for the label on screen and for stand-alone
 * pictures. paintEvent and renderText both end in drawGradientText, which draws the text in an
 * offscreen image, recolours it there and stamps the result on the target. fittingSize measures a
 * single line and gives both sizeHint and renderText their size.
 */
#include "Common/View/GradientLabel.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

#include "Common/Extension/GradientLayerView.h"

GradientLabel::GradientLabel(QWidget* parent) : QLabel(parent), gradientColors_{QColor(Qt::red), QColor(Qt::blue)} {
  setTextFormat(Qt::PlainText);
}

void GradientLabel::setGradientColors(const QList<QColor>& colors) {
  gradientColors_ = colors;
  update();
}

QSizeF GradientLabel::fittingSize(const QString& text, const QFont& font) {
  const QFontMetricsF metrics(font);
  return QSizeF(std::ceil(metrics.horizontalAdvance(text)), std::ceil(metrics.height()));
}

void GradientLabel::drawGradientText(QPainter& painter, const QRectF& rect, const QString& text, const QFont& font,
                                     const QList<QColor>& colors, int flags) {
  if (colors.isEmpty() || text.isEmpty() || rect.isEmpty()) return;
  // The text becomes a mask at the painter's resolution, through which the gradient shows.
  const qreal scale = painter.device() ? painter.device()->devicePixelRatioF() : 1;
  const QTransform& t = painter.worldTransform();
  // The mask gets as many pixels as the text covers on the device: at a pixel ratio of 2 under a
  // painter scaled by 1.5, zoom is 3 and a 100 by 20 rect gets a 300 by 60 mask. Taking hypot of
  // each axis keeps the length right under rotation, and the longer axis wins.
  const qreal zoom = scale * std::max(std::hypot(t.m11(), t.m12()), std::hypot(t.m21(), t.m22()));
  QImage mask(std::max(1, int(std::ceil(rect.width() * zoom))), std::max(1, int(std::ceil(rect.height() * zoom))),
              QImage::Format_ARGB32_Premultiplied);
  if (mask.isNull()) return;
  // With the ratio set, the mask is drawn into and placed in the painter's own units despite its
  // extra pixels.
  mask.setDevicePixelRatio(zoom);
  mask.fill(Qt::transparent);
  {
    QPainter m(&mask);
    m.setRenderHint(QPainter::TextAntialiasing);
    m.setFont(font);
    m.setPen(Qt::black);
    const QRectF local(QPointF(0, 0), rect.size());
    m.drawText(local, flags, text);
    // SourceIn keeps the gradient only where the text left alpha, and in proportion to it, so
    // antialiased edges stay soft and the black of the pen disappears.
    m.setCompositionMode(QPainter::CompositionMode_SourceIn);
    m.fillRect(local, GradientLayerView::linearGradient(colors, std::nullopt, local, {0, 0.5}, {1, 0.5}));
  }
  painter.drawImage(rect.topLeft(), mask);
}

QImage GradientLabel::renderText(const QString& text, const QFont& font, const QList<QColor>& colors, qreal scale) {
  const QSizeF size = fittingSize(text, font);
  // Empty text has no width, so it gives a null image, as does a scale of zero or less.
  if (size.isEmpty() || scale <= 0) return {};
  QImage image(int(std::ceil(size.width() * scale)), int(std::ceil(size.height() * scale)),
               QImage::Format_ARGB32_Premultiplied);
  if (image.isNull()) return {};
  image.setDevicePixelRatio(scale);
  image.fill(Qt::transparent);
  QPainter p(&image);
  drawGradientText(p, QRectF(QPointF(0, 0), size), text, font, colors);
  return image;
}

QSize GradientLabel::sizeHint() const {
  const QSizeF s = fittingSize(text(), font());
  const QMargins m = contentsMargins();
  return QSize(int(s.width()) + m.left() + m.right(), int(s.height()) + m.top() + m.bottom());
}

void GradientLabel::paintEvent(QPaintEvent*) {
  QPainter p(this);
  int flags = int(alignment());
  if (wordWrap()) flags |= Qt::TextWordWrap;
  drawGradientText(p, QRectF(contentsRect()), text(), font(), gradientColors_, flags);
}
