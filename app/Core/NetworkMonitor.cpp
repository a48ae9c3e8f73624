#include "Core/NetworkMonitor.h"

#include <algorithm>

#include "platform/foundation/Dispatch.h"
#include "platform/foundation/Telephony.h"

using platform::NetworkPath;

namespace {
NetworkMonitor::Status statusOf(NetworkPath::Status s) {
  switch (s) {
    case NetworkPath::Status::Satisfied:
      return NetworkMonitor::Status::Satisfied;
    case NetworkPath::Status::Unsatisfied:
      return NetworkMonitor::Status::Unsatisfied;
    case NetworkPath::Status::RequiresConnection:
      break;
  }
  return NetworkMonitor::Status::RequiresConnection;
}

// The generation of the radio of the first cellular service that reports one.
QString radioGenerationText() {
  using R = platform::Telephony::RadioAccessTechnology;
  const QList<platform::Telephony::Service> services = platform::Telephony::services();
  const auto withRadio = std::find_if(services.begin(), services.end(),
                                      [](const platform::Telephony::Service& s) { return s.radio.has_value(); });
  if (withRadio == services.end()) return QStringLiteral("notReachable");
  switch (*withRadio->radio) {
    case R::NR:
    case R::NRNSA:
      return QStringLiteral("5G");
    case R::GPRS:
    case R::Edge:
    case R::CDMA1x:
      return QStringLiteral("2G");
    case R::WCDMA:
    case R::HSDPA:
    case R::HSUPA:
    case R::eHRPD:
    case R::CDMAEVDORev0:
    case R::CDMAEVDORevA:
    case R::CDMAEVDORevB:
      return QStringLiteral("3G");
    case R::LTE:
      return QStringLiteral("4G");
  }
  return QStringLiteral("notReachable");
}
}  // namespace

NetworkMonitor::NetworkMonitor(QString queueName)
    : queueName_(std::move(queueName)), monitor_(std::make_unique<platform::PathMonitor>()) {}

NetworkMonitor::~NetworkMonitor() {
  // The path monitor goes first, while everything its handler touches still exists.
  monitor_.reset();
}

void NetworkMonitor::start(std::function<void(bool)> callback) {
  // The handler lives no longer than monitor_, which this object owns, so it may use it.
  monitor_->setUpdateHandler([this, callback = std::move(callback)](const NetworkPath& path) {
    status_.store(statusOf(path.status));
    // The callback may end this monitor: nothing of `this` is touched after it.
    if (callback) callback(path.isSatisfied());
  });
  monitor_->start(queueName_);
}

void NetworkMonitor::cancel() {
  monitor_->cancel();
  std::shared_ptr<NetworkMonitor> keptAlive;
  {
    std::lock_guard lock(selfMutex_);
    keptAlive.swap(self_);
  }
  // keptAlive may be the last owner; it lets go here, after the lock.
}

bool NetworkMonitor::isCancelled() const { return monitor_->isCancelled(); }

void NetworkMonitor::drainForTesting() { monitor_->drainForTesting(); }

void NetworkMonitor::startOnce(const std::shared_ptr<NetworkMonitor>& monitor, bool wantSatisfied,
                               platform::BoundContext context, std::function<void()> block) {
  if (!monitor) return;
  {
    std::lock_guard lock(monitor->selfMutex_);
    monitor->self_ = monitor;
  }
  std::weak_ptr<NetworkMonitor> weak = monitor;
  monitor->start([weak, wantSatisfied, context, block = std::move(block)](bool satisfied) {
    if (satisfied != wantSatisfied) return;
    std::shared_ptr<NetworkMonitor> m = weak.lock();
    if (!m || m->isCancelled()) return;
    m->cancel();
    m.reset();  // may end the monitor; the block is our own copy
    platform::Dispatch::mainOrNow(context, block);
  });
}

void NetworkMonitor::onceConnected(const std::shared_ptr<NetworkMonitor>& monitor, const QObject* context,
                                   std::function<void()> block) {
  startOnce(monitor, true, context, std::move(block));
}

void NetworkMonitor::onceUnsatisfied(const std::shared_ptr<NetworkMonitor>& monitor, const QObject* context,
                                     std::function<void()> block) {
  startOnce(monitor, false, context, std::move(block));
}

QString networkTypeText() {
  const NetworkPath path = platform::PathSource::shared().currentPath();
  if (!path.isSatisfied()) return QStringLiteral("notReachable");
  if (path.interface == NetworkPath::Interface::Cellular) return radioGenerationText();
  return QStringLiteral("WiFi");
}
