#pragma once
// The shared screen background: a black view under the "bg_common" picture, filled to the
// whole view (aspect fill) and kept behind everything else the screen shows.

#include <QString>

namespace platform {
class ViewController;
}

// Object name of the picture's view, for screens (and tests) that look for it.
inline const QString kBackgroundImageViewName = QStringLiteral("backgroundImageView");

void setupBackgroundImage(platform::ViewController* vc);
