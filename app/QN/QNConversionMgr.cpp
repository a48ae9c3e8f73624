#include "QN/QNConversionMgr.h"

#include <QUuid>

#include "Core/DeviceIdentity.h"
#include "Core/NetworkMonitor.h"
#include "Core/UtilsInstall.h"
#include "Core/UtilsLog.h"
#include "QN/QNConfigMgr.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Scheduler.h"
#include "platform/services/Attribution.h"

namespace {
QString infoText(const char* key) {
  const QVariant v = platform::Bundle::main().infoValue(QString::fromLatin1(key));
  return v.metaType().id() == QMetaType::QString ? v.toString() : QString();
}
}  // namespace

QNConversionMgr& QNConversionMgr::shared() {
  static QNConversionMgr mgr;
  return mgr;
}

QNConversionMgr::QNConversionMgr() {
  platform::NotificationCenter::defaultCenter().addObserver(kConfigUpdateNotification, [this](const platform::Notification&) {
    if (!mWaitingForConfig) return;
    mWaitingForConfig = false;
    UtilsLog::log("conversion", "request_config_complete",
                  {{"duration", platform::Scheduler::shared().wallClockMs() - mInitStartTime}});
  });
}

QNConversionMgr::~QNConversionMgr() = default;

void QNConversionMgr::setup() {
  if (mIsSetup) return;
  mIsSetup = true;
  const QString devKey = infoText("AttributionDevKey");
  const QString appleId = infoText("AppleId");
  if (devKey.isEmpty() || appleId.isEmpty()) return;
  UtilsLog::log("conversion", "attribution_init", {});
  platform::Attribution& service = platform::Attribution::shared();
  service.configure(devKey, appleId, deviceId());
  service.waitForTrackingAuthorization(60);
  setExtendParam(QStringLiteral("attribution_id"), service.installationId());
  service.onConversionDataSuccess = [this](const QVariantMap& data) { onConversionDataSuccess(data); };
  service.onConversionDataFail = [](const QString& error) { UtilsLog::log("conversion", "fail", {{"err", error}}); };
  mIsConfigured = true;
  platform::NotificationCenter::defaultCenter().addObserver(
      platform::Notifications::kDidBecomeActive, [this](const platform::Notification&) {
        auto monitor = std::make_shared<NetworkMonitor>(QUuid::createUuid().toString(QUuid::WithoutBraces).remove('-'));
        // The manager lives as long as the process: bound to nothing.
        NetworkMonitor::onceConnected(monitor, nullptr, [this] { start(); });
      });
}

void QNConversionMgr::start() {
  if (!mIsConfigured) return;
  mInitStartTime = platform::Scheduler::shared().wallClockMs();
  platform::Attribution::shared().start();
  UtilsLog::log("conversion", "attribution_start", {{"conversionTimes", conversionTimes}});
}

void QNConversionMgr::onConversionDataSuccess(const QVariantMap& data) {
  mConversionData = data;
  ++conversionTimes;
  UtilsLog::log("conversion", "attribution_conversion",
                {{"duration", platform::Scheduler::shared().wallClockMs() - mInitStartTime},
                 {"conversionTimes", conversionTimes}});
  // Once the service calls the conversion complete, only a new install still sends its
  // first two deliveries: those are what the service sorts a new user by.
  if ((installState() != 0 || conversionTimes > 2) && mIsConversionComplete) return;
  QNConfigMgr& config = QNConfigMgr::shared();
  if (config.mIsConfigLoading) return;
  mWaitingForConfig = true;
  config.requestConfig(0, true, "conversion");
}
