#pragma once
// The debug console: debugLog writes "HH:mm:ss.SSS [file] [function] message" with the time
// at the fixed +08:00 offset the team reads its traces in; debugPrint writes a bare line.
// Both are safe from any thread; each line is written whole.
//
// The lines carry what the user asks and is answered, and identifiers: they are written
// only when the trace category "pellora.trace" is on, which it is not unless asked for
// (QT_LOGGING_RULES="pellora.trace.debug=true", or the program's --verbose). Then each
// line goes to standard error exactly as given.

#include <QLoggingCategory>
#include <QString>

#include <functional>

Q_DECLARE_LOGGING_CATEGORY(lcTrace)

void debugLog(const QString& message, const char* file = __builtin_FILE(),
              const char* function = __builtin_FUNCTION());

// One console line as given.
void debugPrint(const QString& line);

// Whether a console line goes anywhere: the trace category is on, or a test receives the
// lines. A caller with a line that is costly to make asks first.
bool debugConsoleIsOn();

// Turns the trace category on (the program's --verbose); QT_LOGGING_RULES still has the
// last word.
void enableTrace();

// A text the service sent, as much of it as a console line carries: its first 4,096
// characters and how long it was. An answer of a megabyte printed whole costs the main
// thread more than showing it.
QString debugExcerpt(const QString& text);

// Tests: receive every console line instead of stderr, whether the trace category is on or
// not (an empty function restores stderr).
void setDebugSinkForTesting(std::function<void(const QString&)> sink);
