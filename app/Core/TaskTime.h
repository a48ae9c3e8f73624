#pragma once
// The two process-wide time marks of the monotonic clock (the scheduler's, so tests run
// them on virtual time): flows and the chat time their work between them. Each starts
// at the time it is first used.

#include <QtGlobal>

namespace TaskTime {
// Milliseconds of the monotonic clock.
qint64& taskStartTime();
qint64& taskEndTime();
// The monotonic clock now.
qint64 now();
}  // namespace TaskTime
