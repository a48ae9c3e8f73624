#pragma once
// Reports, at every path update, whether a usable network path exists.

#include <QString>

#include <functional>
#include <memory>

class NetworkMonitor : public std::enable_shared_from_this<NetworkMonitor> {
 public:
  enum class Status { Satisfied, Unsatisfied, RequiresConnection };

  explicit NetworkMonitor(QString queueName);
  ~NetworkMonitor();

  const QString& queueName() const { return queueName_; }
  Status status() const { return status_; }

  // Starts the monitor; `callback` runs on the monitor's queue once per update.
  void start(std::function<void(bool satisfied)> callback);
  void cancel();
  bool isCancelled() const { return cancelled_; }

  // The one-shot forms: `block` runs on the main thread at the first satisfied (or not
  // satisfied) update, and the monitor is cancelled. The monitor keeps itself alive
  // until then.
  static void onceConnected(const std::shared_ptr<NetworkMonitor>& monitor, std::function<void()> block);
  static void onceUnsatisfied(const std::shared_ptr<NetworkMonitor>& monitor, std::function<void()> block);

 private:
  QString queueName_;
  Status status_ = Status::RequiresConnection;
  bool cancelled_ = false;
  std::shared_ptr<NetworkMonitor> self_;
};
