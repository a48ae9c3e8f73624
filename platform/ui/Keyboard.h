#pragma once
// The on-screen keyboard, as the phone announces it: "will show" before it comes up or
// changes its frame and "will hide" before it goes, each posted on the default
// notification centre with the keyboard's end frame (window points), the animation's
// duration and its curve. The reports come from the input method (QInputMethod); a desktop
// without an on-screen keyboard never posts them. Tests post them through the same calls.

#include <QRectF>

namespace platform {

namespace Keyboard {

inline constexpr double kAnimationDuration = 0.25;  // seconds
inline constexpr int kAnimationCurve = 0;           // ease in and out

// Follows the application's input method from now on (once, at start; later calls do
// nothing). Main thread.
void followInputMethod();

void postWillShow(const QRectF& endFrame, double duration = kAnimationDuration, int curve = kAnimationCurve);
void postWillHide(const QRectF& endFrame, double duration = kAnimationDuration, int curve = kAnimationCurve);

}  // namespace Keyboard

}  // namespace platform
