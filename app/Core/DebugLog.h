#pragma once
// One debug-console line: "HH:mm:ss.SSS [file] [function] message".

#include <QString>

void debugLog(const QString& message, const char* file = __builtin_FILE(),
              const char* function = __builtin_FUNCTION());
