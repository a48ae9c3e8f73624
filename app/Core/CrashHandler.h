#pragma once
// Crash capture: the uncaught-exception handler and the fatal-signal handlers.

namespace CrashHandler {
void install();
}  // namespace CrashHandler
