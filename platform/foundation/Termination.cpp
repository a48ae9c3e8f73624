#include "platform/foundation/Termination.h"

#include <QCoreApplication>
#include <QThreadPool>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

#include <semaphore.h>
#include <time.h>
#include <unistd.h>

namespace platform::Termination {
namespace {

// What the global queue is still running when the process ends gets this long to finish.
constexpr int kGlobalQueueGraceMs = 250;
// How long the watchdog lets a final write already under way on the main thread go on.
constexpr auto kRunningWriteGrace = std::chrono::seconds(2);

// Never destroyed: the watchdog may still run them while the statics of an ending process go.
std::mutex& listMutex() {
  static auto* m = new std::mutex;
  return *m;
}
std::vector<std::function<void()>>& writes() {
  static auto* w = new std::vector<std::function<void()>>;
  return *w;
}
std::timed_mutex& runMutex() {
  static auto* m = new std::timed_mutex;
  return *m;
}

sem_t g_quitBegun;
std::atomic<bool> g_watching{false};
std::atomic<bool> g_armed{false};

void runLocked() {
  std::vector<std::function<void()>> all;
  {
    std::lock_guard lock(listMutex());
    all = writes();
  }
  for (const auto& write : all) write();
}

// Writes hooked to the application's own end: at the end of its event loop (which also
// starts the deadline) and, for a program that never runs one, when the application goes.
void hookApplication() {
  static std::once_flag postRoutine;
  std::call_once(postRoutine, [] { qAddPostRoutine(&runFinalWrites); });
  static std::atomic<bool> connected{false};
  QCoreApplication* app = QCoreApplication::instance();
  if (!app || connected.exchange(true)) return;
  QObject::connect(app, &QCoreApplication::aboutToQuit, app, [] {
    beginQuit();
    runFinalWrites();
  });
}

[[noreturn]] void watch() {
  while (sem_wait(&g_quitBegun) != 0) {
  }
  timespec until{};
  clock_gettime(CLOCK_MONOTONIC, &until);
  until.tv_sec += kDeadlineMs / 1000;
  until.tv_nsec += long(kDeadlineMs % 1000) * 1'000'000;
  if (until.tv_nsec >= 1'000'000'000) {
    until.tv_sec += 1;
    until.tv_nsec -= 1'000'000'000;
  }
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
  }
  // The main thread has not ended the process in time: it is stuck, or its queue is flooded.
  if (runMutex().try_lock_for(kRunningWriteGrace)) runLocked();
  _exit(0);
}

}  // namespace

void addFinalWrite(std::function<void()> write) {
  {
    std::lock_guard lock(listMutex());
    writes().push_back(std::move(write));
  }
  hookApplication();
}

void runFinalWrites() {
  std::lock_guard lock(runMutex());
  runLocked();
}

void startWatchdog() {
  static std::once_flag once;
  std::call_once(once, [] {
    if (sem_init(&g_quitBegun, 0, 0) != 0) return;
    std::thread(watch).detach();
    g_watching.store(true);
  });
  hookApplication();
}

void beginQuit() {
  if (g_watching.load() && !g_armed.exchange(true)) sem_post(&g_quitBegun);
}

void endProcess(int code) {
  beginQuit();
  runFinalWrites();
  QThreadPool::globalInstance()->waitForDone(kGlobalQueueGraceMs);
  std::fflush(nullptr);
  _exit(code);
}

}  // namespace platform::Termination
