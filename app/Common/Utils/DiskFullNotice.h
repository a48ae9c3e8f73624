#pragma once
// Tells the user, once per run, that the disk is full: a toast over the top screen when a
// write of the application's files first fails for want of room. Later failures say nothing
// more; what could not be written stays in memory and is written again at the next change.

#include <functional>

namespace platform {
class ViewController;
}

namespace DiskFullNotice {
// Whether the toast may go on `top`, the screen on top of the window now; while not, it
// waits for one where it can (not on a launch screen, whose advertisement would cover it).
using Placement = std::function<bool(platform::ViewController* top)>;
// Listens to the application's writes from now on. Main thread.
void install(Placement canShowOn = {});
// Tests: as at launch, nothing told yet.
void resetForTesting();
}  // namespace DiskFullNotice
