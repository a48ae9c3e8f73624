#pragma once
// Work that the launch's first picture need not wait for. Until the first window has been
// painted, such work is held back, then run in the order handed over; afterwards (and in
// any program that never armed the hold, tests among them) it runs at once. Main thread.

#include <QObject>

#include <functional>

namespace platform::LaunchPaint {

// Holds work back until the first paint of a visible window (or kFallbackMs at most).
void arm();
inline constexpr int kFallbackMs = 2000;
// Whether work is being held back.
bool isHolding();
// Runs `fn` now, or after the first paint unless `context` has gone by then.
void afterFirstPaint(const QObject* context, std::function<void()> fn);

}  // namespace platform::LaunchPaint
