#include "QN/QNInitMgr.h"

#include "Core/UtilsLog.h"
#include "QN/QNConfigMgr.h"
#include "QN/QNMediationMgr.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/Scheduler.h"

namespace {
qint64 nowMs() { return platform::Scheduler::shared().wallClockMs(); }
}  // namespace

QString QNInitMgr::rawValue(InitType type) {
  switch (type) {
    case InitType::config:
      return QStringLiteral("config");
    case InitType::mediation:
      return QStringLiteral("mediation");
  }
  return {};
}

QNInitMgr& QNInitMgr::shared() {
  static QNInitMgr mgr;
  return mgr;
}

QNInitMgr::QNInitMgr(QNConfigMgr* config, QNMediationMgr* mediation) : config_(config), mediation_(mediation) {}

QNInitMgr::~QNInitMgr() {
  if (observer_) platform::NotificationCenter::defaultCenter().removeObserver(observer_);
  mediation().removeListener(this);
}

QNConfigMgr& QNInitMgr::config() const { return config_ ? *config_ : QNConfigMgr::shared(); }
QNMediationMgr& QNInitMgr::mediation() const { return mediation_ ? *mediation_ : QNMediationMgr::shared(); }

void QNInitMgr::startInit() {
  if (mIsInitLoading || mIsInitComplete) return;
  mediation().addListener(this);
  if (!observer_) {
    observer_ = platform::NotificationCenter::defaultCenter().addObserver(
        kConfigUpdateNotification, [this](const platform::Notification& n) { onRequestConfigComplete(n); });
  }
  mInitStartTime = nowMs();
  // Every step is pending before anything starts, so a report that comes at once is not
  // lost and cannot end the sequence early: the configuration step is registered (and its
  // request sent, which reports later on the main queue) before the service is started.
  mInitCompleteTypeList.append(InitType::mediation);
  mIsInitLoading = true;
  requestConfig();
  // A service that is already running reports no start again: its step is done now.
  if (mediation().isSdkInitialized())
    onInitComplete(InitType::mediation);
  else
    mediation().initSdk();
  mIsInitLoading = !mInitCompleteTypeList.isEmpty();
}

void QNInitMgr::requestConfig() {
  QNConfigMgr& cfg = config();
  if (cfg.mIsConfigLoaded) {
    // The cached configuration is in force: refresh it without waiting.
    cfg.requestConfig(QNConfigMgr::VALUE_INT_CONFIG_TYPE_CONFIG, false, QStringLiteral("initttt"));
    return;
  }
  // Pending before the request, for the same reason as the mediation step. A forced request
  // is sent unless one is already in flight, and that one's notification ends the step.
  mInitCompleteTypeList.append(InitType::config);
  cfg.requestConfig(QNConfigMgr::VALUE_INT_CONFIG_TYPE_CONFIG, true, QString());
}

void QNInitMgr::onRequestConfigComplete(const platform::Notification&) { onInitComplete(InitType::config); }

void QNInitMgr::onInitComplete() {
  platform::Dispatch::mainOrNow(context(), [this] { onInitComplete(InitType::mediation); });
}

void QNInitMgr::onInitComplete(InitType type) {
  if (mInitCompleteTypeList.isEmpty() || !mInitCompleteTypeList.contains(type)) return;
  UtilsLog::log("init", rawValue(type), {{"duration", nowMs() - mInitStartTime}});
  mInitCompleteTypeList.removeOne(type);
  if (!mInitCompleteTypeList.isEmpty()) return;
  UtilsLog::log("init", "complete", {{"duration", nowMs() - mInitStartTime}});
  mIsInitLoading = false;
  mIsInitComplete = true;
  notifyListenersOnMain([](IQNInitMgrListener* l) { l->onInitComplete(); });
}
