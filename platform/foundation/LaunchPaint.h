#pragma once
// Work that the launch's first picture need not wait for. While a launch holds it (armed,
// and not yet released by the first paint of its window, or released and still running what
// it kept), such work is kept, then run in the order handed over, one piece a turn of the
// event loop; otherwise (and in any program that never armed the hold, tests among them) it
// runs at once. Main thread.

#include <QObject>

#include <functional>

namespace platform::LaunchPaint {

// Starts holding work back, until release() or kFallbackMs at most.
void arm();
inline constexpr int kFallbackMs = 2000;
// Runs what was held back, one piece a turn, and once it is done everything at once.
void release();
// Whether work is being held back.
bool isHolding();
// Runs `fn` now, or once released unless `context` has gone by then.
void afterFirstPaint(const QObject* context, std::function<void()> fn);

}  // namespace platform::LaunchPaint
