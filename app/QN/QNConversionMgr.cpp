/*
 * Carries install attribution from launch until a configuration based on the conversion data has
 * come in. setup() leads to an activation observer, the observer to a network wait, and the wait
 * to start(); the service then answers through the delegate into onConversionReceived(). That
 * method stores the data and then reports completion, forces a configuration request, or marks one
 * as owed. onRequestConfigComplete(), run by the configuration notification, sends the owed
 * request or closes the sequence. conversionTimes and the mIs... flags are the state these
 * callbacks share.
 */
#include "QN/QNConversionMgr.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QUuid>

#include "Core/DeviceIdentity.h"
#include "Core/NetworkMonitor.h"
#include "Core/UtilsInstall.h"
#include "Core/UtilsLog.h"
#include "Core/UtilsWindow.h"
#include "QN/QNConfigMgr.h"
#include "envelope/Envelope.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/Scheduler.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

namespace {

qint64 nowMs() { return platform::Scheduler::shared().wallClockMs(); }

// Gives an empty string for an absent value and for one that is not text, so the isEmpty() tests
// in setup() cover both.
QString infoText(const char* key) {
  const QVariant v = platform::Bundle::main().infoValue(QString::fromLatin1(key));
  return v.metaType().id() == QMetaType::QString ? v.toString() : QString();
}

}  // namespace

QNConversionMgr& QNConversionMgr::shared() {
  static auto* mgr = new QNConversionMgr;
  return *mgr;
}

// Both observers are registered with `this` as their last argument, which lets one
// removeObservers(this) drop them together.
QNConversionMgr::QNConversionMgr(QNConfigMgr* config) : mConfigMgr(config ? config : &QNConfigMgr::shared()) {
  platform::NotificationCenter::defaultCenter().addObserver(
      kConfigUpdateNotification, [this](const platform::Notification& n) { onRequestConfigComplete(n); }, this);
}

QNConversionMgr::~QNConversionMgr() = default;

// Two marks guard this because they are set at different times: activationObserved_ here,
// mInitStartTime only when start() runs. A missing key returns before either is set, so a later
// call can still do the set-up.
void QNConversionMgr::setup() {
  // Once: a second set-up would watch activations twice.
  if (mInitStartTime > 0 || activationObserved_) return;
  const QString devKey = infoText("AttributionDevKey");
  const QString appleId = infoText("AppleId");
  if (devKey.isEmpty() || appleId.isEmpty()) return;
  UtilsLog::log("conversion", "attribution_init", {});
  platform::Attribution& service = platform::Attribution::shared();
  // Keys, customer id and delegate are in place before the activation observer exists, since that
  // observer is what leads to start().
  service.setDevKey(devKey);
  service.setAppleAppID(appleId);
  service.setCustomerUserID(deviceId());
  service.setDelegate(this);
  setExtendParam(QStringLiteral("attribution_id"), service.attributionUserId());
  activationObserved_ = true;
  platform::NotificationCenter::defaultCenter().addObserver(
      platform::Notifications::kDidBecomeActive,
      [this](const platform::Notification& n) { applicationDidBecomeActive(n); }, this);
}

void QNConversionMgr::applicationDidBecomeActive(const platform::Notification&) {
  auto monitor = std::make_shared<NetworkMonitor>(QUuid::createUuid().toString(QUuid::WithoutBraces).remove('-'));
  NetworkMonitor::onceConnected(monitor, this, [this] { start(); });
}

void QNConversionMgr::start() {
  platform::Attribution& service = platform::Attribution::shared();
  service.waitForTrackingAuthorization(60);
  service.start();
  mInitStartTime = nowMs();
  UtilsLog::log("conversion", "attribution_start", {{"conversionTimes", conversionTimes}});
  mHasStart = true;
}

void QNConversionMgr::onConversionReceived(const QVariantMap& data) {
  // Counted before anything else, so the first delivery already sees 1 in the tests below and in
  // onRequestConfigComplete().
  ++conversionTimes;
  const QString info = jsonText(data);
  QVariantMap content{{"duration", nowMs() - mInitStartTime},
                      {"conversionInfo", info},
                      {"conversionTimes", conversionTimes}};
  platform::Window* window = currentWindow();
  if (window && window->rootViewController())
    content.insert("page", runtimeClassName(topViewController(window->rootViewController())));
  UtilsLog::log("conversion", "attribution_conversion", content);
  // Kept as the server will read it back: text keys, JSON values.
  mConversionData = QJsonDocument::fromJson(info.toUtf8()).object().toVariantMap();

  // With install state 0, deliveries 1 and 2 go on to a request and delivery 3 can end here. While
  // mIsConversionComplete is false, no number of deliveries ends here.
  if ((installState() != 0 || conversionTimes > 2) && mIsConversionComplete) {
    notifyListenersOnMain([](IQNConversionMgrListener* l) { l->onConversionComplete(true); });
    return;
  }
  // A forced request is not sent while another is in flight, so the need is only noted and
  // onRequestConfigComplete() sends it when the running one ends.
  if (mConfigMgr->mIsConfigLoading) {
    mIsNeedRequestConfig = true;
    UtilsLog::log("conversion", "need_request_config", content);
  } else {
    forceRequestConfig();
    UtilsLog::log("conversion", "request_config", content);
  }
}

// A failure changes no flag or count, so a later delivery is handled as usual.
void QNConversionMgr::onConversionFailed(const QString& error) {
  UtilsLog::log("conversion", "fail", {{"err", error}});
  notifyListenersOnMain([](IQNConversionMgrListener* l) { l->onConversionComplete(false); });
}

void QNConversionMgr::onRequestConfigComplete(const platform::Notification&) {
  // Both flags are needed: a configuration that says complete does not end the work before a
  // request has been forced for the conversion data.
  if (mIsConversionComplete && mIsConversionRequestConfig) {
    // The count limits the repeat: after one delivery the service is started again, and once a
    // second has raised the count to 2 the observers are removed instead.
    if (installState() == 0 && isOrganic() && conversionTimes <= 1)
      start();
    else
      platform::NotificationCenter::defaultCenter().removeObservers(this);  // configuration and activations
    notifyListenersOnMain([](IQNConversionMgrListener* l) { l->onConversionComplete(true); });
    UtilsLog::log("conversion", "request_config_complete", {{"duration", nowMs() - mInitStartTime}});
  } else if (mIsNeedRequestConfig) {
    forceRequestConfig();
    mIsNeedRequestConfig = false;
  }
}

void QNConversionMgr::forceRequestConfig() {
  mConfigMgr->requestConfig(QNConfigMgr::VALUE_INT_CONFIG_TYPE_CONFIG, true, QStringLiteral("conversion"));
  mIsConversionRequestConfig = true;
}

bool QNConversionMgr::isOrganic() const {
  // A missing status gives an invalid variant, which is not text and so counts as not organic. The
  // comparison is exact, including case.
  const QVariant status = mConversionData.value(kInstallStatusKey);
  return status.metaType().id() == QMetaType::QString && status.toString() == QLatin1String("Organic");
}
