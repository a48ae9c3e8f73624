#pragma once
// Plain pictures drawn in code, at the screen's scale (the image's device pixel ratio),
// used as button and view backgrounds.

#include <QColor>
#include <QImage>
#include <QList>
#include <QPointF>
#include <QSizeF>

#include <optional>

namespace UIImage {

// A picture of `size` points filled with `color`, clipped to a rounded rectangle when a
// corner radius is given. Null for an empty size.
QImage imageWithColor(const QColor& color, const QSizeF& size, std::optional<qreal> cornerRadius = std::nullopt);

// A linear gradient of `colors` (evenly spread) from `start` to `end` (unit points of the
// picture), clipped to a rounded rectangle of `cornerRadius`. Null without colours or for
// an empty size.
QImage gradientImage(const std::optional<QList<QColor>>& colors, const QSizeF& size, qreal cornerRadius,
                     QPointF start, QPointF end);

}  // namespace UIImage
