/*
 * Runs delayed and repeating calls, either in real time through Qt timers on the main thread or in
 * virtual time that moves only when advance() is called. The real side queues its work to the
 * application's thread, so other threads may ask for it. The virtual side keeps one list of
 * entries, one-off calls and timer ticks alike, and advance() runs them by due time, then by order
 * of scheduling. Scheduler::shared() picks the installed scheduler, else the real one.
 */
#include "platform/foundation/Scheduler.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>

namespace platform {
namespace {

class QtTimer : public Timer {
 public:
  QtTimer(qint64 intervalMs, std::function<void()> fn) : timer_(new QTimer), state_(std::make_shared<State>()) {
    state_->fn = std::move(fn);
    timer_->setInterval(int(intervalMs));
    timer_->setSingleShot(false);
    if (QCoreApplication::instance()) timer_->moveToThread(QCoreApplication::instance()->thread());
    QObject::connect(timer_, &QTimer::timeout, timer_, [s = state_] { s->fn(); });
    // Queued because a QTimer may only be started on its own thread, which need not be the
    // caller's.
    QMetaObject::invokeMethod(timer_, [t = timer_] { t->start(); }, Qt::QueuedConnection);
  }
  ~QtTimer() override { invalidate(); }
  void invalidate() override {
    if (timer_) {
      QTimer* t = timer_;
      // Cleared first, so a second invalidate() or the destructor finds nothing left to stop.
      timer_ = nullptr;
      state_->valid = false;
      QMetaObject::invokeMethod(t, [t] { t->stop(); t->deleteLater(); }, Qt::QueuedConnection);
    }
  }
  bool isValid() const override { return timer_ != nullptr; }
  // Also resumes a suspended timer. The call runs from the event loop after this returns, even
  // when asked for on the main thread.
  void fireNow() override {
    if (!timer_) return;
    state_->suspended = false;
    // Restarting sets the pace from this tick on; an invalidation queued meanwhile wins.
    QMetaObject::invokeMethod(timer_, [t = timer_, s = state_] {
      if (!s->valid || s->suspended) return;
      t->start();
      s->fn();
    }, Qt::QueuedConnection);
  }
  void suspend() override {
    if (!timer_) return;
    state_->suspended = true;
    QMetaObject::invokeMethod(timer_, [t = timer_, s = state_] {
      // The flag is read again here so that the last request wins: a fireNow() made after
      // suspend() has cleared it, and the timer keeps running.
      if (s->suspended) t->stop();
    }, Qt::QueuedConnection);
  }
  bool isSuspended() const override { return timer_ && state_->suspended; }

 private:
  // Shared with the queued calls, which may run after the QtTimer itself is gone.
  struct State {
    std::function<void()> fn;
    std::atomic<bool> valid{true};
    std::atomic<bool> suspended{false};
  };
  QTimer* timer_;
  std::shared_ptr<State> state_;
};

class RealScheduler : public Scheduler {
 public:
  RealScheduler() { clock_.start(); }
  using Scheduler::after;
  // Without an application the call is dropped. The delay counts from when the main thread takes
  // up the request, and the context is checked only when the timer fires.
  void after(BoundContext context, qint64 ms, std::function<void()> fn) override {
    QObject* app = QCoreApplication::instance();
    if (!app) return;
    auto run = [fn = std::move(fn), asker = std::move(context), ms] {
      QTimer::singleShot(int(ms), QCoreApplication::instance(), [fn, asker] {
        if (!asker.isGone()) fn();
      });
    };
    // Timers belong to the main thread; arm them there whatever thread asks.
    QMetaObject::invokeMethod(app, std::move(run), Qt::QueuedConnection);
  }
  std::shared_ptr<Timer> repeating(qint64 intervalMs, std::function<void()> fn) override {
    return std::make_shared<QtTimer>(intervalMs, std::move(fn));
  }
  // Counts from this scheduler's construction, so only differences between readings mean anything.
  qint64 monotonicMs() const override { return clock_.elapsed(); }
  qint64 wallClockMs() const override { return QDateTime::currentMSecsSinceEpoch(); }

 private:
  QElapsedTimer clock_;
};

RealScheduler& realScheduler() {
  static RealScheduler s;
  return s;
}

std::atomic<Scheduler*> g_override{nullptr};

}  // namespace

Scheduler& Scheduler::shared() {
  Scheduler* s = g_override.load();
  return s ? *s : realScheduler();
}

// Not owned: it must outlive its use here. Null brings back the real scheduler.
void Scheduler::setShared(Scheduler* s) { g_override.store(s); }

struct VirtualScheduler::Entry {
  qint64 at;
  quint64 seq;
  std::function<void()> fn;
  BoundContext context;
  bool timerTick = false;
};

struct VirtualScheduler::RepeatingTimer : Timer, std::enable_shared_from_this<RepeatingTimer> {
  // A raw pointer: the timer may outlive its scheduler, so fireNow() and dropPending() check
  // ownerLifetime before using it.
  VirtualScheduler* owner;
  std::weak_ptr<int> ownerLifetime;
  qint64 interval;
  std::function<void()> fn;
  std::atomic<bool> valid{true};
  std::atomic<bool> suspended{false};
  std::weak_ptr<Entry> pending;  // the next tick's call

  void invalidate() override {
    valid = false;
    dropPending();
  }
  bool isValid() const override { return valid; }
  // Only makes a tick due now; the next advance(), even by 0, runs it. With an interval of 100 and
  // the time at 30, ticks come at 30, 130, 230.
  void fireNow() override {
    if (!valid || ownerLifetime.expired()) return;
    suspended = false;
    dropPending();
    arm(owner->now_.load());
  }
  void suspend() override {
    if (!valid) return;
    suspended = true;
    dropPending();
  }
  bool isSuspended() const override { return valid && suspended; }

  void arm(qint64 at) {
    // Weak, so the waiting entry does not keep a dropped timer alive; its tick then does nothing.
    std::weak_ptr<RepeatingTimer> weak = shared_from_this();
    pending = owner->schedule(at, [weak] {
      auto self = weak.lock();
      if (!self || !self->valid) return;
      // Armed before fn runs, so that fn can suspend or invalidate the timer and thereby drop this
      // next tick. Armed afterwards, a timer suspended by fn would start again.
      self->arm(self->owner->now_.load() + self->interval);
      self->fn();
    }, {}, true);
  }
  void dropPending() {
    if (auto alive = ownerLifetime.lock()) owner->cancel(pending);
  }
};

VirtualScheduler::VirtualScheduler(qint64 wallClockStartMs) : wallStart_(wallClockStartMs) {}
VirtualScheduler::~VirtualScheduler() = default;

std::shared_ptr<VirtualScheduler::Entry> VirtualScheduler::schedule(qint64 at, std::function<void()> fn,
                                                                  BoundContext context, bool timerTick) {
  std::lock_guard lock(mutex_);
  auto entry = std::make_shared<Entry>(Entry{at, seq_++, std::move(fn), std::move(context), timerTick});
  entries_.push_back(entry);
  return entry;
}

void VirtualScheduler::cancel(const std::weak_ptr<Entry>& entry) {
  // Declared before the lock, so if this is the last reference, the entry and what its call
  // captured are destroyed after the mutex is released.
  const auto e = entry.lock();
  if (!e) return;
  std::lock_guard lock(mutex_);
  std::erase(entries_, e);
}

void VirtualScheduler::after(BoundContext context, qint64 ms, std::function<void()> fn) {
  schedule(now_.load() + std::max<qint64>(0, ms), std::move(fn), std::move(context));
}

std::shared_ptr<Timer> VirtualScheduler::repeating(qint64 intervalMs, std::function<void()> fn) {
  auto t = std::make_shared<RepeatingTimer>();
  t->owner = this;
  t->ownerLifetime = lifetime_;
  // At least 1 ms: with 0, each tick would be due again at the same time and advance() would never
  // finish.
  t->interval = std::max<qint64>(1, intervalMs);
  t->fn = std::move(fn);
  t->arm(now_.load() + t->interval);
  std::lock_guard lock(mutex_);
  timers_.push_back(t);
  return t;
}

// Searches for the earliest entry anew each round, since a call may schedule more within the span.
// With a timer of 100 started at 0, advance(250) ticks at 100 and 200, leaves the tick at 300
// waiting and ends at 250.
void VirtualScheduler::advance(qint64 ms) {
  Q_ASSERT_X(!QCoreApplication::instance() || QThread::currentThread() == QCoreApplication::instance()->thread(),
             "VirtualScheduler::advance", "time moves on the main thread, where the calls fire");
  const qint64 target = now_.load() + std::max<qint64>(0, ms);
  QCoreApplication::sendPostedEvents();
  for (;;) {
    std::shared_ptr<Entry> e;
    {
      std::lock_guard lock(mutex_);
      auto it = std::min_element(entries_.begin(), entries_.end(), [](auto& a, auto& b) {
        return a->at != b->at ? a->at < b->at : a->seq < b->seq;
      });
      if (it == entries_.end() || (*it)->at > target) break;
      e = *it;
      entries_.erase(it);
    }
    // Set before the call, so delays it asks for count from its due time and not from the target.
    now_ = e->at;
    if (!e->context.isGone()) e->fn();
    QCoreApplication::sendPostedEvents();
  }
  now_ = target;
  QCoreApplication::sendPostedEvents();
}

// Counts entries whose context is gone too, which nextDueMs() and nextCallDueMs() pass over.
int VirtualScheduler::pendingCount() const {
  std::lock_guard lock(mutex_);
  return int(entries_.size());
}

std::optional<qint64> VirtualScheduler::nextDueMs() const {
  std::lock_guard lock(mutex_);
  std::optional<qint64> due;
  for (const auto& e : entries_)
    if (!e->context.isGone() && (!due || e->at < *due)) due = e->at;
  return due;
}

std::optional<qint64> VirtualScheduler::nextCallDueMs() const {
  std::lock_guard lock(mutex_);
  std::optional<qint64> due;
  for (const auto& e : entries_)
    if (!e->timerTick && !e->context.isGone() && (!due || e->at < *due)) due = e->at;
  return due;
}

// Suspended timers count, as they stay valid; dropped ones do not.
int VirtualScheduler::activeTimerCount() const {
  std::lock_guard lock(mutex_);
  int n = 0;
  for (auto& w : timers_)
    if (auto t = w.lock(); t && t->valid) ++n;
  return n;
}

}  // namespace platform
