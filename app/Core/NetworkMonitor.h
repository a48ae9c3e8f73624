#pragma once
// Reports, at every network path update, whether a usable path exists; and the one-shot
// forms that start work at the first usable (or first unusable) path.

#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

#include "platform/foundation/Dispatch.h"
#include "platform/foundation/PathMonitor.h"

class NetworkMonitor : public std::enable_shared_from_this<NetworkMonitor> {
 public:
  enum class Status { Satisfied, Unsatisfied, RequiresConnection };

  // `queueName` labels the serial queue on which updates arrive. The monitor watches the
  // path source in force at creation.
  explicit NetworkMonitor(QString queueName);
  // Stops the monitor; an update that arrives later is dropped.
  ~NetworkMonitor();
  NetworkMonitor(const NetworkMonitor&) = delete;
  NetworkMonitor& operator=(const NetworkMonitor&) = delete;

  const QString& queueName() const { return queueName_; }
  // The status of the last update (RequiresConnection before the first).
  Status status() const { return status_.load(); }

  // Starts the monitor; `callback` runs on the monitor's queue once per path update, with
  // true when the path is usable.
  void start(std::function<void(bool satisfied)> callback);
  // No further update arrives. A cancelled monitor is not restarted.
  void cancel();
  bool isCancelled() const;

  // The one-shot forms: `block` runs on the main thread at the first satisfied (or not
  // satisfied) update, unless `context` is gone by then; other updates are ignored until
  // then. The monitor is cancelled before the block runs, and keeps itself alive until
  // that moment.
  static void onceConnected(const std::shared_ptr<NetworkMonitor>& monitor, const QObject* context,
                            std::function<void()> block);
  static void onceUnsatisfied(const std::shared_ptr<NetworkMonitor>& monitor, const QObject* context,
                              std::function<void()> block);

  // Tests: waits until every path update queued so far has been handled.
  void drainForTesting();

 private:
  static void startOnce(const std::shared_ptr<NetworkMonitor>& monitor, bool wantSatisfied,
                        platform::BoundContext context, std::function<void()> block);

  QString queueName_;
  std::unique_ptr<platform::PathMonitor> monitor_;
  std::atomic<Status> status_{Status::RequiresConnection};
  std::mutex selfMutex_;
  std::shared_ptr<NetworkMonitor> self_;  // held by the one-shot forms until they fire
};

// The current connection for the analytics parameters: "WiFi", "5G", "4G", "3G", "2G" or
// "notReachable". Any thread.
QString networkTypeText();
