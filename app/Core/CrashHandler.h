#pragma once
// Crash capture: what the application does with an uncaught exception (std::terminate) or
// a fatal signal. The crash text is written synchronously, as one record of the crash
// file, from the crashing thread; the file is uploaded at the next launch
// (QNLog::uploadCrash). The system's side (the handlers, their stack, the call stack, the
// end of the process, and which signals quit instead) is platform::CrashCapture.

#include <exception>

class QNLog;

namespace CrashHandler {
// Installs the handlers for the process, writing into QNLog::shared()'s crash file.
void install();
// As above, writing into `log`'s crash file (tests). Handlers are installed once per
// process; a later call only points them at another log.
void install(QNLog& log);

// Writes the crash record for signal `signal`, restores the default handling of every
// handled signal and raises `signal` again, so the process ends by it. Does not return.
[[noreturn]] void onSignal(int signal);
// Writes the crash record for the uncaught exception `exception` (name, reason, stack),
// restores the default handling of the signals and hands over to the default
// termination. Does not return.
[[noreturn]] void onException(std::exception_ptr exception);
}  // namespace CrashHandler
