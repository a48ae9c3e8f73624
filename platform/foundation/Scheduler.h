#pragma once
// Time on the main thread: delayed calls, repeating timers and the clocks.
// The real scheduler runs on Qt timers; tests install a VirtualScheduler and
// move time by hand.

#include <QObject>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/foundation/BoundContext.h"

namespace platform {

class Timer {
 public:
  virtual ~Timer() = default;
  virtual void invalidate() = 0;
  virtual bool isValid() const = 0;
};

class Scheduler {
 public:
  virtual ~Scheduler() = default;

  // The scheduler in force (the real one unless a test installed another).
  static Scheduler& shared();
  // Installs `s` (not owned) as the shared scheduler; nullptr restores the real one.
  static void setShared(Scheduler* s);

  // Runs `fn` on the main thread after `ms` milliseconds. With a context, the call is
  // dropped when the context is destroyed first.
  virtual void after(qint64 ms, std::function<void()> fn, const QObject* context = nullptr) = 0;
  // A repeating timer on the main thread; the first tick comes after one interval.
  virtual std::shared_ptr<Timer> repeating(qint64 intervalMs, std::function<void()> fn) = 0;
  // Monotonic milliseconds.
  virtual qint64 monotonicMs() const = 0;
  // Wall-clock milliseconds since 1970.
  virtual qint64 wallClockMs() const = 0;
};

// Virtual time: nothing fires until advance() moves the clock. Main-queue posts made
// by the fired calls are delivered between timers. Calls may be scheduled and the clocks
// read from any thread; advance() runs on the main thread, where the calls fire.
class VirtualScheduler : public Scheduler {
 public:
  explicit VirtualScheduler(qint64 wallClockStartMs = 1'700'000'000'000LL);
  ~VirtualScheduler() override;

  void after(qint64 ms, std::function<void()> fn, const QObject* context = nullptr) override;
  std::shared_ptr<Timer> repeating(qint64 intervalMs, std::function<void()> fn) override;
  qint64 monotonicMs() const override { return now_.load(); }
  qint64 wallClockMs() const override { return wallStart_.load() + now_.load(); }

  // Moves time forward by `ms`, firing every due call in time order.
  void advance(qint64 ms);
  // Sets the wall clock without moving monotonic time (the user changed the clock).
  void setWallClockMs(qint64 ms) { wallStart_ = ms - now_.load(); }
  // Number of calls and live timers waiting.
  int pendingCount() const;
  // The monotonic time of the earliest call waiting, or none.
  std::optional<qint64> nextDueMs() const;
  // The same, leaving out the ticks of repeating timers: the next call made with after().
  std::optional<qint64> nextCallDueMs() const;
  int activeTimerCount() const;

 private:
  struct Entry;
  struct RepeatingTimer;
  void schedule(qint64 at, std::function<void()> fn, BoundContext context, bool timerTick = false);
  std::atomic<qint64> now_{0};
  std::atomic<qint64> wallStart_;
  mutable std::mutex mutex_;  // the waiting calls and timers; never held while one runs
  quint64 seq_ = 0;
  std::vector<std::shared_ptr<Entry>> entries_;
  std::vector<std::weak_ptr<RepeatingTimer>> timers_;
};

// Installs a VirtualScheduler for the lifetime of the guard.
class ScopedVirtualTime {
 public:
  ScopedVirtualTime() { Scheduler::setShared(&scheduler); }
  ~ScopedVirtualTime() { Scheduler::setShared(nullptr); }
  VirtualScheduler scheduler;
};

}  // namespace platform
