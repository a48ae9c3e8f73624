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
  // The next tick comes at once (from the event loop, never inside this call) and the
  // following ones keep the interval from there, as a timer whose fire date was moved to
  // the distant past. Resumes a suspended timer.
  virtual void fireNow() = 0;
  // No tick until fireNow(), as a timer whose fire date was moved to the distant future.
  // The timer stays valid.
  virtual void suspend() = 0;
  virtual bool isSuspended() const = 0;
};

class Scheduler {
 public:
  virtual ~Scheduler() = default;

  // The scheduler in force (the real one unless a test installed another).
  static Scheduler& shared();
  // Installs `s` (not owned) as the shared scheduler; nullptr restores the real one.
  static void setShared(Scheduler* s);

  // Runs `fn` on the main thread after `ms` milliseconds; dropped when `context` (a null
  // one binds to nothing) is destroyed first. Any thread may ask.
  virtual void after(BoundContext context, qint64 ms, std::function<void()> fn) = 0;
  // As above, for a call that belongs to no object.
  void after(qint64 ms, std::function<void()> fn) { after(BoundContext(), ms, std::move(fn)); }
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

  using Scheduler::after;
  void after(BoundContext context, qint64 ms, std::function<void()> fn) override;
  std::shared_ptr<Timer> repeating(qint64 intervalMs, std::function<void()> fn) override;
  qint64 monotonicMs() const override { return now_.load(); }
  qint64 wallClockMs() const override { return wallStart_.load() + now_.load(); }

  // Moves time forward by `ms`, firing every due call in time order.
  void advance(qint64 ms);
  // Sets the wall clock without moving monotonic time (the user changed the clock).
  void setWallClockMs(qint64 ms) { wallStart_ = ms - now_.load(); }
  // Number of calls and ticks of live timers waiting (a suspended timer has none).
  int pendingCount() const;
  // The monotonic time of the earliest call waiting, or none.
  std::optional<qint64> nextDueMs() const;
  // The same, leaving out the ticks of repeating timers: the next call made with after().
  std::optional<qint64> nextCallDueMs() const;
  int activeTimerCount() const;

 private:
  struct Entry;
  struct RepeatingTimer;
  std::shared_ptr<Entry> schedule(qint64 at, std::function<void()> fn, BoundContext context, bool timerTick = false);
  void cancel(const std::weak_ptr<Entry>& entry);
  std::atomic<qint64> now_{0};
  std::atomic<qint64> wallStart_;
  mutable std::mutex mutex_;  // the waiting calls and timers; never held while one runs
  quint64 seq_ = 0;
  std::vector<std::shared_ptr<Entry>> entries_;
  std::vector<std::weak_ptr<RepeatingTimer>> timers_;
  // Timers may outlive the scheduler (a screen freed after its test): they reach it only
  // while this lives.
  std::shared_ptr<int> lifetime_ = std::make_shared<int>(0);
};

// Installs a VirtualScheduler for the lifetime of the guard.
class ScopedVirtualTime {
 public:
  ScopedVirtualTime() { Scheduler::setShared(&scheduler); }
  ~ScopedVirtualTime() { Scheduler::setShared(nullptr); }
  VirtualScheduler scheduler;
};

}  // namespace platform
