#pragma once
// The project's own loadable modules: parts whose libraries are loaded on first use rather
// than with the program (each module's header says why). A module is found where the build
// put it, else next to the program.

#include <QString>

namespace platform {

// The address of `entryPoint` in the module built at `builtPath`, loaded once and kept for the
// rest of the run; null, with `error` saying why, when it cannot be loaded. Any thread.
void* loadModuleEntry(const QString& builtPath, const char* entryPoint, QString* error);

}  // namespace platform
