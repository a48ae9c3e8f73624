#pragma once
// Layout helpers: place a view inside its parent at a distance from two opposite edges,
// and keep it there whenever the parent is resized. The two directions are independent;
// calling one again replaces its distance.

#include <QtGlobal>

class QWidget;

namespace UtilsZTGet {

// Left edge at `distance` from the parent's left, right edge at `distance` from its right.
void horizontalInsets(QWidget* view, qreal distance);
// Top edge at `distance` from the parent's top, bottom edge at `distance` from its bottom.
void verticalInsets(QWidget* view, qreal distance);

}  // namespace UtilsZTGet
