#pragma once
// The debug console: debugLog writes "HH:mm:ss.SSS [file] [function] message" with the time
// at the fixed +08:00 offset the team reads its traces in; debugPrint writes a bare line.
// Both are safe from any thread; each line is written whole.

#include <QString>

#include <functional>

void debugLog(const QString& message, const char* file = __builtin_FILE(),
              const char* function = __builtin_FUNCTION());

// One console line as given.
void debugPrint(const QString& line);

// Tests: receive every console line instead of stderr (an empty function restores stderr).
void setDebugSinkForTesting(std::function<void(const QString&)> sink);
