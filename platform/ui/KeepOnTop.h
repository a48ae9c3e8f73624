#pragma once
// Keeps a child widget above its siblings: the platform's prompts and its settings page
// stay over whatever the application adds to the window after them (a screen it presents
// meanwhile). Lives as long as the widget.

class QWidget;

namespace platform {

void keepOnTop(QWidget* widget);

}  // namespace platform
