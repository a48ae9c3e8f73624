#pragma once
// What crash capture needs of the system: handlers for the fatal signals (on a stack of
// their own, so a stack overflow can be caught) and for uncaught exceptions, the symbolic
// call stack of the crashing thread, and the ending of the process by its crash. What a
// crash record says, where it is written and when it is uploaded is the application's.
//
// SIGINT and SIGTERM are not crashes: they quit the application through its event loop,
// so the quit path runs, and the process ends within the quit's deadline (Termination.h)
// even when that loop does not come round. SIGPIPE is ignored: a peer that goes away is the network layer's
// business, not a reason to die.
//
// Everything marked async-signal-safe may be called from a signal handler: it allocates
// nothing and takes no lock.

#include <cstddef>
#include <exception>

namespace platform::CrashCapture {

// Called on the crashing thread: for a fatal signal (inside its handler) or an uncaught
// exception (inside the terminate handler). Each is expected to end with endBySignal() or
// endByException(); one that returns is ended that way.
struct Handlers {
  void (*onSignal)(int signal) = nullptr;
  void (*onException)(std::exception_ptr exception) = nullptr;
};

// Installs the handlers for the process. The system's hooks are installed once; a later
// call only replaces the handlers they call.
void install(Handlers handlers);

// Marks the calling thread as the one writing the crash of `signal`; async-signal-safe.
// Another thread crashing meanwhile waits here for the first to end the process; the same
// thread faulting again inside the capture dies at once by `signal`. Should writing the
// crash ever hang, the process still ends a few seconds later.
void enterCrash(int signal);
// The same for an uncaught exception (which ends by the abort signal).
void enterExceptionCrash();

// The calling thread's call stack, one frame per line ("module(symbol+0xoffset)
// [0xaddress]", lines separated by CR LF), written into `buffer`; returns the length.
// Async-signal-safe once install() has run. Symbol names stay mangled: demangling
// allocates.
std::size_t writeStack(char* buffer, std::size_t capacity);

// The uncaught exception's type name (demangled) and its reason (what() of a
// std::exception, else empty), as "name\r\nreason\r\n"; "std::terminate" and a fixed
// reason when there is no exception. For the terminate handler, which may allocate.
std::size_t writeException(std::exception_ptr exception, char* buffer, std::size_t capacity);

// Restores the default handling of every handled signal and raises `signal` again, so the
// process ends by it. Async-signal-safe.
[[noreturn]] void endBySignal(int signal);
// Restores the default handling of the signals and hands over to the default termination
// (which reports the exception and aborts).
[[noreturn]] void endByException();

// Appends `length` bytes to the file at `path` (created, readable by its owner only, when
// missing), opened for this write only. Async-signal-safe.
void appendToFile(const char* path, const char* bytes, std::size_t length);
// Milliseconds since 1970 by the wall clock. Async-signal-safe.
long long wallClockMs();

}  // namespace platform::CrashCapture
