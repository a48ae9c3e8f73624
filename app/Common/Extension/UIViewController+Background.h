#pragma once
// The shared screen background: a black view under the "bg_common" picture, filled to the
// whole view (aspect fill) and kept behind everything else the screen shows.

#include <QSize>
#include <QString>

namespace platform {
class ViewController;
}

// Object name of the picture's view, for screens (and tests) that look for it.
inline const QString kBackgroundImageViewName = QStringLiteral("backgroundImageView");

void setupBackgroundImage(platform::ViewController* vc);

// Draws the picture for a view of `size` points at pixel ratio `ratio` on a worker thread,
// for the next screen of that size to take in its first paint instead of drawing it there
// (if it is done by then; else that screen draws its own). Main thread.
void prepareBackgroundImage(const QSize& size, qreal ratio);
