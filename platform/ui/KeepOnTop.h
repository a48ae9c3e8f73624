#pragma once
// Keeps children of a widget above their siblings, in layers: a kept child stays over
// whatever the application adds or raises beside it later (a screen it presents, a view it
// brings forward), and a child of a higher layer over one of a lower. Lives as long as the
// widget.
//
//   Overlay          toasts and activity indicators over the view they belong to
//   FullScreenCover  a full-screen advertisement, over every screen of the window
//   Prompt           what the platform presents over the top screen (its prompts, the
//                    consent form, its settings page): over full-screen covers too
//
// Full-screen covers hide what lies beneath them from the user: views that must be seen
// (a confirmation) ask whether they are under one and hear when covers come and go.
// Main thread only.

#include <functional>

class QObject;
class QWidget;

namespace platform {

enum class TopLayer { Overlay, FullScreenCover, Prompt };

void keepOnTop(QWidget* widget, TopLayer layer = TopLayer::Overlay);

// Whether a full-screen cover shown in `view`'s window hides `view` (a view inside the
// cover is not hidden by it).
bool isUnderFullScreenCover(const QWidget* view);
// Runs `fn` each time a full-screen cover is shown or goes away, in any window, for as
// long as `context` lives.
void whenFullScreenCoversChange(const QObject* context, std::function<void()> fn);

}  // namespace platform
