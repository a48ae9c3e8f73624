#pragma once
// Pictures of the application's resources by asset name, at the screen scale: the
// picture's device pixel ratio is the device profile's scale, so its size in points is
// the asset's own. An asset is ":/images/<name>.svg" (drawn at the scale) or a PNG,
// ":/images/<name>@3x.png", "@2x" or plain (one pixel a point). Any thread.

#include <QImage>
#include <QString>

namespace platform {

// The asset's picture; a null picture, and one console line, when there is none.
QImage imageNamed(const QString& name);

}  // namespace platform
