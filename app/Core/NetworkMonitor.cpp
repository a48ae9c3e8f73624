#include "Core/NetworkMonitor.h"

#include "platform/foundation/Dispatch.h"

// Minimal body until the path monitor lands: the path is reported satisfied once.
NetworkMonitor::NetworkMonitor(QString queueName) : queueName_(std::move(queueName)) {}
NetworkMonitor::~NetworkMonitor() = default;

void NetworkMonitor::start(std::function<void(bool)> callback) {
  std::weak_ptr<NetworkMonitor> weak = weak_from_this();
  platform::Dispatch::main([weak, callback = std::move(callback)] {
    auto self = weak.lock();
    if (!self || self->cancelled_) return;
    self->status_ = Status::Satisfied;
    callback(true);
  });
}

void NetworkMonitor::cancel() {
  cancelled_ = true;
  self_.reset();
}

void NetworkMonitor::onceConnected(const std::shared_ptr<NetworkMonitor>& monitor, std::function<void()> block) {
  monitor->self_ = monitor;
  std::weak_ptr<NetworkMonitor> weak = monitor;
  monitor->start([weak, block = std::move(block)](bool satisfied) {
    if (!satisfied) return;
    if (auto m = weak.lock()) m->cancel();
    platform::Dispatch::mainOrNow(block);
  });
}

void NetworkMonitor::onceUnsatisfied(const std::shared_ptr<NetworkMonitor>& monitor, std::function<void()> block) {
  monitor->self_ = monitor;
  std::weak_ptr<NetworkMonitor> weak = monitor;
  monitor->start([weak, block = std::move(block)](bool satisfied) {
    if (satisfied) return;
    if (auto m = weak.lock()) m->cancel();
    platform::Dispatch::mainOrNow(block);
  });
}
