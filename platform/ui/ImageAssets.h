#pragma once
// Pictures of the application's resources by asset name. Their size in points is the
// asset's own; the device pixel ratio says how densely they are drawn. An asset is
// ":/images/<name>.svg", drawn at assetScale(), or a PNG, ":/images/<name>@3x.png", "@2x" or
// plain (one pixel a point). A vector asset the launch shows at once is also built in as its
// pixels at scale 1 (see PixelPicture.h), taken as it is at that scale. Any thread.

#include <QImage>
#include <QString>
#include <QStringList>

namespace platform {

// The scale vector pictures are drawn at: the pixel density of the display that shows them
// (a desktop screen is 1), never above the device profile's scale. Drawing a full-screen
// picture at the phone's 3 for a window of density 1 costs nine times the pixels for nothing.
qreal assetScale();

// The asset's picture; a null picture, and one console line, when there is none. Small
// pictures (icons) are drawn once per scale and shared after that.
QImage imageNamed(const QString& name);

// Starts drawing the vector asset `name` at assetScale() on a worker thread, for the next
// imageNamed(name) at the same scale to take (waiting for it if need be) instead of
// drawing it then: a launch draws its first screen's picture while it sets up. A picture
// made during a launch and not taken by its first picture is let go then. Main thread.
void prefetchImage(const QString& name);

// Draws the small vector assets among `names` at assetScale() on a worker thread and keeps
// them, for the imageNamed() calls of a screen about to be made to take as they come (a
// picture not drawn yet by then is drawn there, as without this). Main thread.
void warmImages(const QStringList& names);

}  // namespace platform
