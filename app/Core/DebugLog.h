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

// A text the service sent, as much of it as a console line carries: its first 4,096
// characters and how long it was. An answer of a megabyte printed whole costs the main
// thread more than showing it.
QString debugExcerpt(const QString& text);

// Tests: receive every console line instead of stderr (an empty function restores stderr).
void setDebugSinkForTesting(std::function<void(const QString&)> sink);
