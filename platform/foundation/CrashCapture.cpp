#include "platform/foundation/CrashCapture.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <cxxabi.h>
#include <mutex>
#include <string>

#include <dlfcn.h>
#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include "platform/foundation/Dispatch.h"
#include "platform/foundation/Termination.h"

namespace platform::CrashCapture {
namespace {

constexpr int kSignals[] = {SIGINT, SIGSEGV, SIGTRAP, SIGABRT, SIGILL, SIGBUS, SIGFPE, SIGTERM, SIGPIPE};
constexpr const char* kLineBreak = "\r\n";

std::atomic<void (*)(int)> g_onSignal{nullptr};
std::atomic<void (*)(std::exception_ptr)> g_onException{nullptr};
std::terminate_handler g_previousTerminate = nullptr;
std::atomic<pid_t> g_crashingThread{0};
int g_quitWriteFd = -1;
std::atomic<bool> g_quitRequested{false};

// Appends to a fixed buffer without ever running past its end (usable in a handler).
struct Text {
  char* buffer;
  std::size_t capacity;
  std::size_t length = 0;
  void put(const char* s, std::size_t n) {
    if (n > capacity - length) n = capacity - length;
    std::memcpy(buffer + length, s, n);
    length += n;
  }
  void put(const char* s) { put(s, std::strlen(s)); }
  void putHex(std::uintptr_t v) {
    char digits[2 + 2 * sizeof v];
    int n = 0;
    do {
      digits[n++] = "0123456789abcdef"[v & 15];
      v >>= 4;
    } while (v != 0);
    put("0x");
    while (n > 0) put(&digits[--n], 1);
  }
};

void setAction(int signal, void (*handler)(int, siginfo_t*, void*)) {
  struct sigaction action {};
  action.sa_sigaction = handler;
  action.sa_flags = SA_SIGINFO | SA_ONSTACK;
  // While one handler runs, the others wait: a fault inside the handler itself then ends
  // the process by its default action instead of recursing.
  sigemptyset(&action.sa_mask);
  for (int s : kSignals) sigaddset(&action.sa_mask, s);
  sigaction(signal, &action, nullptr);
}

void restoreDefaults() {
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  for (int s : kSignals) sigaction(s, &action, nullptr);
}

void requestQuit(int signal) {
  if (g_quitWriteFd < 0 || g_quitRequested.exchange(true)) {
    // No event loop to ask, or asked once already: the default action, now.
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
    raise(signal);
    return;
  }
  const char byte = static_cast<char>(signal);
  [[maybe_unused]] const ssize_t n = write(g_quitWriteFd, &byte, 1);
  // The main thread may be long in coming back to its event loop: the process ends in time
  // all the same.
  Termination::beginQuit();
}

void handleSignal(int signal, siginfo_t*, void*) {
  const int savedErrno = errno;
  if (signal == SIGINT || signal == SIGTERM) {
    requestQuit(signal);
    errno = savedErrno;
    return;
  }
  if (auto onSignal = g_onSignal.load()) onSignal(signal);
  endBySignal(signal);
}

void handleTerminate() {
  if (auto onException = g_onException.load()) onException(std::current_exception());
  endByException();
}

// The handler's own stack: a stack overflow leaves none to run on. It lives as long as the
// process; held here too, not only by the kernel, so a leak check sees it is still in use.
void* volatile g_alternateStack = nullptr;

void installAlternateStack() {
  constexpr std::size_t kSize = 256 * 1024;
  stack_t stack{};
  stack.ss_sp = g_alternateStack = std::malloc(kSize);
  if (!stack.ss_sp) return;
  stack.ss_size = kSize;
  sigaltstack(&stack, nullptr);
}

// SIGINT and SIGTERM reach the event loop through a pipe; it quits the application, which
// runs the quit path (what is still queued gets written), within the quit's deadline.
bool installQuitPipe() {
  QCoreApplication* app = QCoreApplication::instance();
  if (!app || !Dispatch::isMainThread()) return false;
  int fds[2];
  if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return false;
  auto* notifier = new QSocketNotifier(fds[0], QSocketNotifier::Read, app);
  QObject::connect(notifier, &QSocketNotifier::activated, app, [fd = fds[0]] {
    char buffer[16];
    while (read(fd, buffer, sizeof buffer) > 0) {
    }
    QCoreApplication::quit();
  });
  g_quitWriteFd = fds[1];
  return true;
}

}  // namespace

void install(Handlers handlers) {
  g_onSignal.store(handlers.onSignal);
  g_onException.store(handlers.onException);
  static std::once_flag once;
  std::call_once(once, [] {
    // backtrace() loads the unwinder on first use; do it now, not inside a handler.
    void* warmUp[2];
    backtrace(warmUp, 2);
    g_previousTerminate = std::set_terminate(handleTerminate);
    installAlternateStack();
    const bool quitPipe = installQuitPipe();
    if (quitPipe) Termination::startWatchdog();
    for (int s : kSignals) {
      if (s == SIGPIPE) {
        signal(SIGPIPE, SIG_IGN);
      } else if (s == SIGINT || s == SIGTERM) {
        if (quitPipe) setAction(s, handleSignal);
      } else {
        setAction(s, handleSignal);
      }
    }
  });
}

void enterCrash(int signal) {
  const pid_t self = gettid();
  pid_t none = 0;
  if (!g_crashingThread.compare_exchange_strong(none, self)) {
    if (none == self) {
      restoreDefaults();
      raise(signal);
      _exit(128 + signal);
    }
    for (;;) pause();
  }
  // Should symbolising the stack ever hang (a crash inside the dynamic loader), the alarm
  // still ends the process.
  alarm(10);
}

void enterExceptionCrash() { enterCrash(SIGABRT); }

// The current thread's call stack, one frame per line, in the usual form
// "module(symbol+0xoffset) [0xaddress]". Symbol names stay mangled: demangling allocates.
__attribute__((noinline)) std::size_t writeStack(char* buffer, std::size_t capacity) {
  Text text{buffer, capacity};
  void* frames[64];
  const int count = backtrace(frames, 64);
  for (int i = 1; i < count; ++i) {  // 0 is this function
    if (i > 1) text.put(kLineBreak);
    Dl_info info{};
    const auto address = reinterpret_cast<std::uintptr_t>(frames[i]);
    if (dladdr(frames[i], &info) != 0) {
      text.put(info.dli_fname && *info.dli_fname ? info.dli_fname : "???");
      text.put("(");
      if (info.dli_sname) {
        text.put(info.dli_sname);
        text.put("+");
        text.putHex(address - reinterpret_cast<std::uintptr_t>(info.dli_saddr));
      } else {
        text.put("+");
        text.putHex(address - reinterpret_cast<std::uintptr_t>(info.dli_fbase));
      }
      text.put(") [");
    } else {
      text.put("[");
    }
    text.putHex(address);
    text.put("]");
  }
  return text.length;
}

std::size_t writeException(std::exception_ptr exception, char* buffer, std::size_t capacity) {
  std::string name = "std::terminate";
  std::string reason;
  if (exception) {
    name = "unknown";
    if (const std::type_info* type = exception.__cxa_exception_type()) {
      int status = 0;
      char* demangled = abi::__cxa_demangle(type->name(), nullptr, nullptr, &status);
      name = status == 0 && demangled ? demangled : type->name();
      std::free(demangled);
    }
    try {
      std::rethrow_exception(exception);
    } catch (const std::exception& e) {
      reason = e.what() ? e.what() : "";
    } catch (...) {
    }
  } else {
    reason = "terminate called without an active exception";
  }
  Text text{buffer, capacity};
  text.put(name.data(), name.size());
  text.put(kLineBreak);
  text.put(reason.data(), reason.size());
  text.put(kLineBreak);
  return text.length;
}

void endBySignal(int signal) {
  restoreDefaults();
  // The signal is blocked while its handler runs: raise it, then let it through.
  raise(signal);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signal);
  pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
  _exit(128 + signal);
}

void endByException() {
  restoreDefaults();
  // The default termination (it reports the exception and aborts); SIGABRT now finds its
  // default action, so the crash is not written twice.
  if (g_previousTerminate && g_previousTerminate != handleTerminate) g_previousTerminate();
  std::abort();
}

void appendToFile(const char* path, const char* bytes, std::size_t length) {
  const int fd = ::open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return;
  std::size_t done = 0;
  while (done < length) {
    const ssize_t n = ::write(fd, bytes + done, length - done);
    if (n > 0)
      done += static_cast<std::size_t>(n);
    else if (n < 0 && errno == EINTR)
      continue;
    else
      break;
  }
  ::close(fd);
}

long long wallClockMs() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1'000'000;
}

}  // namespace platform::CrashCapture
