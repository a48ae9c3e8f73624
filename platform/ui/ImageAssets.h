#pragma once
// Pictures of the application's resources by asset name. Their size in points is the
// asset's own; the device pixel ratio says how densely they are drawn. An asset is
// ":/images/<name>.svg", drawn at assetScale(), or a PNG, ":/images/<name>@3x.png", "@2x" or
// plain (one pixel a point). Any thread.

#include <QImage>
#include <QString>

namespace platform {

// The scale vector pictures are drawn at: the pixel density of the display that shows them
// (a desktop screen is 1), never above the device profile's scale. Drawing a full-screen
// picture at the phone's 3 for a window of density 1 costs nine times the pixels for nothing.
qreal assetScale();

// The asset's picture; a null picture, and one console line, when there is none.
QImage imageNamed(const QString& name);

}  // namespace platform
