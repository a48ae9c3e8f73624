#pragma once
// Installs a fake as the shared instance of a platform service for the lifetime of the
// guard, and puts back whatever was in force before.
//   ScopedShared<platform::Keychain, platform::InMemoryKeychain> keychain;
//   keychain.fake.setAvailable(false);

#include <QCoreApplication>
#include <QElapsedTimer>

#include <functional>

template <typename Service, typename Fake>
class ScopedShared {
 public:
  template <typename... Args>
  explicit ScopedShared(Args&&... args) : fake(std::forward<Args>(args)...), previous_(&Service::shared()) {
    Service::setSharedForTesting(&fake);
  }
  ~ScopedShared() { Service::setSharedForTesting(previous_); }
  ScopedShared(const ScopedShared&) = delete;
  ScopedShared& operator=(const ScopedShared&) = delete;

  Fake fake;

 private:
  Service* previous_;
};

// Runs the main thread's events until `done` holds or `timeoutMs` passes; true when it held.
// For work that crosses real threads (serial queues) and comes back through the main queue.
inline bool processEventsUntil(const std::function<bool()>& done, int timeoutMs = 5000) {
  QElapsedTimer timer;
  timer.start();
  while (!done()) {
    if (timer.elapsed() > timeoutMs) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  return true;
}
