/*
 * Routes closures to the main thread's event loop, to one of three thread pools, to the shared
 * scheduler for delayed calls, or to a SerialQueue's own thread. A SerialQueue and its thread
 * share a State holding the jobs, the stop flag and the mutex that guards both. Callers push jobs
 * under that mutex and wake the thread, which takes them from the front until the queue is
 * stopping and empty.
 */
#include "platform/foundation/Dispatch.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThread>
#include <QThreadPool>

#include <algorithm>

#include "platform/foundation/Scheduler.h"

namespace platform {

void Dispatch::main(std::function<void()> fn) {
  QObject* app = QCoreApplication::instance();
  if (!app) return;
  QMetaObject::invokeMethod(app, std::move(fn), Qt::QueuedConnection);
}

void Dispatch::main(BoundContext context, std::function<void()> fn) {
  main([context = std::move(context), fn = std::move(fn)] {
    // Checked when the call comes up on the main thread, not when it is posted, so a context
    // destroyed in between still cancels it.
    if (!context.isGone()) fn();
  });
}

void Dispatch::mainOrNow(std::function<void()> fn) {
  if (isMainThread())
    fn();
  else
    main(std::move(fn));
}

void Dispatch::mainOrNow(BoundContext context, std::function<void()> fn) {
  if (isMainThread()) {
    if (!context.isGone()) fn();
  } else {
    main(std::move(context), std::move(fn));
  }
}

void Dispatch::global(std::function<void()> fn) {
  QThreadPool::globalInstance()->start(std::move(fn));
}

void Dispatch::imaging(std::function<void()> fn) {
  static QThreadPool pool;
  static const bool configured = [] {
    pool.setObjectName(QStringLiteral("imaging"));
    // At least two threads, else half the ideal count: 8 gives 4, and 2 gives 2.
    pool.setMaxThreadCount(std::max(2, QThread::idealThreadCount() / 2));
    return true;
  }();
  (void)configured;
  pool.start(std::move(fn));
}

void Dispatch::blocking(std::function<void()> fn) {
  // Never destroyed, so never waited for.
  static QThreadPool* const pool = [] {
    auto* p = new QThreadPool;
    p->setObjectName(QStringLiteral("blocking"));
    p->setMaxThreadCount(4);
    return p;
  }();
  pool->start(std::move(fn));
}

void Dispatch::after(BoundContext context, qint64 ms, std::function<void()> fn) {
  Scheduler::shared().after(std::move(context), ms, std::move(fn));
}

void Dispatch::after(qint64 ms, std::function<void()> fn) { Scheduler::shared().after(ms, std::move(fn)); }

bool Dispatch::isMainThread() {
  QCoreApplication* app = QCoreApplication::instance();
  return app && QThread::currentThread() == app->thread();
}

SerialQueue::SerialQueue(QString label) : label_(std::move(label)), state_(std::make_shared<State>()) {}

void SerialQueue::startLocked() {
  if (thread_.joinable()) return;
  // The thread gets its own reference to the state and no pointer to the queue, so it can go on
  // draining after the queue is destroyed.
  thread_ = std::thread(&SerialQueue::run, state_);
  threadId_ = thread_.get_id();
}

SerialQueue::~SerialQueue() { shutdown(); }

void SerialQueue::async(std::function<void()> fn) {
  {
    std::lock_guard lock(state_->mutex);
    if (state_->stopping) return;
    startLocked();
    state_->jobs.push_back(std::move(fn));
  }
  state_->cv.notify_one();
}

void SerialQueue::sync(std::function<void()> fn) {
  std::mutex m;
  std::condition_variable done;
  bool finished = false;
  {
    std::lock_guard lock(state_->mutex);
    // Once shutdown has begun, this returns without running fn.
    if (state_->stopping) return;
    startLocked();
    state_->jobs.push_back([&] {
      fn();
      // Notifying with m held keeps the waiter from returning, and so destroying m and done on its
      // stack, before notify_one() has finished.
      std::lock_guard l(m);
      finished = true;
      done.notify_one();
    });
  }
  state_->cv.notify_one();
  std::unique_lock lock(m);
  done.wait(lock, [&] { return finished; });
}

void SerialQueue::shutdown() {
  {
    std::lock_guard lock(state_->mutex);
    // Set under the mutex, so the thread cannot miss it between testing its wait condition and
    // going to sleep.
    state_->stopping = true;
  }
  state_->cv.notify_all();
  // No job can start the thread any more: it is read without the lock from here on.
  if (!thread_.joinable()) return;
  if (std::this_thread::get_id() == thread_.get_id())
    thread_.detach();  // the thread owns its state and ends once the jobs are drained
  else
    thread_.join();
}

// Before the first job threadId_ is the empty id, which matches no running thread, so the answer
// is false.
bool SerialQueue::isCurrent() const { return std::this_thread::get_id() == threadId_.load(); }

void SerialQueue::run(std::shared_ptr<State> state) {
  for (;;) {
    std::function<void()> job;
    {
      std::unique_lock lock(state->mutex);
      state->cv.wait(lock, [&] { return state->stopping || !state->jobs.empty(); });
      if (state->jobs.empty()) return;  // stopping and drained
      job = std::move(state->jobs.front());
      state->jobs.pop_front();
    }
    // Runs with the mutex released, so a job may call async() or shutdown() on its own queue.
    job();
  }
}

}  // namespace platform
