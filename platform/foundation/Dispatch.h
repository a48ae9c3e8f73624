#pragma once
// The queues of the application: the main queue (the GUI thread), the global queue
// (the thread pool), the pools platform/ keeps for particular work, and named serial
// queues with an orderly shutdown. Work leaves the main thread only through these, and
// comes back through Dispatch::main(context, fn).

#include <QObject>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/foundation/BoundContext.h"

namespace platform {

namespace Dispatch {
// Posts `fn` to the main thread. Never runs inline, even when called on the main thread.
void main(std::function<void()> fn);
// As above; dropped when `context` (living on the main thread) is destroyed first.
void main(BoundContext context, std::function<void()> fn);
// Runs `fn` on the main thread: inline when already there, else posted.
void mainOrNow(std::function<void()> fn);
// As above; a posted call is dropped when `context` is destroyed first.
void mainOrNow(BoundContext context, std::function<void()> fn);
// Runs `fn` on the global thread pool.
void global(std::function<void()> fn);
// Runs `fn` on the imaging pool, for picture work that fans out. Qt's smooth scaler spreads
// a large picture over the global pool only when it is called from outside that pool, so
// photos prepared for a global-queue job are scaled here.
void imaging(std::function<void()> fn);
// Runs `fn` on the pool of calls that may block for long on an outside service (the
// keychain's message bus). Its threads are never waited for: a call stuck on a silent
// service holds up neither its caller (who waits with a bound) nor the end of the process.
void blocking(std::function<void()> fn);
// Runs `fn` on the main thread after `ms` milliseconds, through the shared scheduler;
// dropped when `context` is destroyed first.
void after(BoundContext context, qint64 ms, std::function<void()> fn);
// As above, for a call that belongs to no object.
void after(qint64 ms, std::function<void()> fn);
bool isMainThread();
}  // namespace Dispatch

// A dedicated thread running its jobs one at a time in FIFO order. The thread starts with
// the first job: a queue that is never given one costs no thread.
class SerialQueue {
 public:
  explicit SerialQueue(QString label);
  // Drains the queued jobs, then joins. When the last reference goes from one of its own
  // jobs, the queue still drains, on its thread, after that job returns.
  ~SerialQueue();
  SerialQueue(const SerialQueue&) = delete;
  SerialQueue& operator=(const SerialQueue&) = delete;

  const QString& label() const { return label_; }
  void async(std::function<void()> fn);
  // Runs `fn` on the queue and waits for it. Must not be called from the queue itself.
  void sync(std::function<void()> fn);
  // Finishes every queued job and stops the thread; later async calls are dropped.
  void shutdown();
  bool isCurrent() const;

 private:
  // Shared with the thread, so a queue released by one of its own jobs stays sound.
  struct State {
    std::mutex mutex;
    std::condition_variable cv;
    std::deque<std::function<void()>> jobs;
    bool stopping = false;
  };
  static void run(std::shared_ptr<State> state);
  // Starts the thread unless it runs already; with state_->mutex held.
  void startLocked();
  QString label_;
  std::shared_ptr<State> state_;
  std::thread thread_;  // set once, under state_->mutex
  std::atomic<std::thread::id> threadId_{};
};

}  // namespace platform
