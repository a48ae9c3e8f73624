#pragma once
// Picture helpers: plain pictures drawn in code at the screen's scale (the image's device
// pixel ratio), used as button and view backgrounds; the crop of a finished picture to its
// output size; and the gradient watermark stamped on it.

#include <QColor>
#include <QFont>
#include <QImage>
#include <QList>
#include <QPointF>
#include <QSizeF>
#include <QString>

#include <optional>

#include "Common/Utils/SizeType.h"

namespace UIImage {

// A picture of `size` points filled with `color`, clipped to a rounded rectangle when a
// corner radius is given. Null for an empty size.
QImage imageWithColor(const QColor& color, const QSizeF& size, std::optional<qreal> cornerRadius = std::nullopt);

// A linear gradient of `colors` (evenly spread) from `start` to `end` (unit points of the
// picture), clipped to a rounded rectangle of `cornerRadius`. Null without colours or for
// an empty size.
QImage gradientImage(const std::optional<QList<QColor>>& colors, const QSizeF& size, qreal cornerRadius,
                     QPointF start, QPointF end);

// The largest part of `image` with the aspect of `size`: centred across a wider picture,
// the top of a taller one. Works in pixels and keeps the picture's device pixel ratio. A
// new picture even when the aspect already fits; null for a null picture.
QImage cropped(const QImage& image, SizeType size);

// `image` with `text` in `font`, filled with the gradient of `colors`, stamped 20 pixels in
// from its right and bottom edges. The result has the picture's pixel size and ratio; null
// when there is nothing to stamp on.
QImage addingWatermark(const QImage& image, const QString& text, const QFont& font, const QList<QColor>& colors);

// The size of the product-name watermark on a picture `pictureWidth` points wide:
// 24 x max(width / (screen width - 60), 0.5).
qreal watermarkFontSize(qreal pictureWidth);

// A finished picture as the result screen and the history show it: cropped to `size` when
// there is one (uncropped when the crop gives nothing), then stamped with the product name
// (unstamped when stamping gives nothing).
QImage appWatermarked(const QImage& picture, std::optional<SizeType> size);

}  // namespace UIImage
