#pragma once
// Tells the user, once per run, that the disk is full: a toast over the top screen when a
// write of the application's files first fails for want of room. Later failures say nothing
// more; what could not be written stays in memory and is written again at the next change.

namespace DiskFullNotice {
// Listens to the application's writes from now on. Main thread.
void install();
// Tests: as at launch, nothing told yet.
void resetForTesting();
}  // namespace DiskFullNotice
