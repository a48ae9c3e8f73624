#pragma once
// The wide gradient button that starts a flow ("try now", "swap face", "generate", ...):
// black bold title on the theme gradient, 65 high across the screen less 20 a side. An
// enabled one wears the fading white border, a disabled one none.

#include <QString>

namespace platform {
class Button;
}

namespace GenerateButton {

inline constexpr int kHeight = 65;
inline constexpr qreal kCornerRadius = 16;

// A new button titled `title` (already localised), enabled.
platform::Button* make(const QString& title);
// Enables or disables the button and sets its border to match.
void setEnabled(platform::Button* button, bool enabled);

}  // namespace GenerateButton
