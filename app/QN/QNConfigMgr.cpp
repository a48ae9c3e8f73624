#include "QN/QNConfigMgr.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>

#include "Core/DeviceIdentity.h"
#include "Core/UtilsKV.h"
#include "Core/UtilsLog.h"
#include "Core/UtilsWindow.h"
#include "QN/QNABTest.h"
#include "QN/QNConversionMgr.h"
#include "QN/QNMediationMgr.h"
#include "envelope/Envelope.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Scheduler.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

namespace {

qint64 nowMs() { return platform::Scheduler::shared().wallClockMs(); }

// The object a JSON text holds; nothing when the text is not a JSON object.
std::optional<QVariantMap> jsonObject(const QString& text) {
  QJsonParseError error{};
  const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &error);
  if (error.error != QJsonParseError::NoError || !doc.isObject()) return std::nullopt;
  return doc.object().toVariantMap();
}

// A member that is expected to be an object counts only when it is one.
std::optional<QVariantMap> objectMember(const QVariantMap& reply, const char* key) {
  const QVariant v = reply.value(QString::fromLatin1(key));
  if (v.metaType().id() != QMetaType::QVariantMap) return std::nullopt;
  return v.toMap();
}

void post(bool success) {
  platform::NotificationCenter::defaultCenter().post(kConfigUpdateNotification, nullptr, {{"success", success}});
}

}  // namespace

QNConfigMgr& QNConfigMgr::shared() {
  static QNConfigMgr mgr;
  return mgr;
}

QNConfigMgr::QNConfigMgr(Poster poster) : poster_(std::move(poster)) {
  platform::UserDefaults::standard().registerDefaults({{KEY_REQUEST_NEW, true}});
  // The A/B record becomes the tag source of the device parameters from here on.
  QNABTest::shared();
}

bool QNConfigMgr::isSuccess(const platform::Notification& notification) {
  return notification.userInfo.value(QStringLiteral("success")).toBool();
}

QVariantMap QNConfigMgr::configParams(int type) const {
  const qint64 now = nowMs();
  QVariantMap p;
  p.insert("version", 1);
  p.insert("type", type);
  p.insert("id", QString::number(now));
  p.insert("new", UtilsKV::getBool(KEY_REQUEST_NEW, true));
  p.insert("hour", QDateTime::fromMSecsSinceEpoch(now).time().hour());
  p.insert("development", false);
  p.insert("virtual", false);
  p.insert("abnormal_ad", true);
  p.insert("vpn", isVpnOn());
  p.insert("conversion", QVariantMap{{"data", QNConversionMgr::shared().mConversionData}});
  p.insert("runtime", commonParams());
  p.insert("device", headerParams());
  p.insert("extend", extendParams());
  return p;
}

void QNConfigMgr::requestConfig(int type, bool force, const QString& tag) {
  if (!force) {
    const qint64 last = UtilsKV::getInt(KEY_LAST_REQUEST_TIME, 0);
    const qint64 now = nowMs();
    // A last time in the future means the clock was set back: it protects nothing then.
    if (last <= now && now - last < CONFIG_PROTECT_TIME) return;
  }
  if (mIsConfigLoading) return;
  mIsConfigLoading = true;

  const QString url = UtilsLogic::serverUrl(0);
  const QString body = jsonText(configParams(type));
  UtilsLog::log("config", "request_config", {{"url", url}, {"param", body}, {"tag", tag}});
  const qint64 start = nowMs();
  poster_(url, body, this, [this, start](const HttpResponse& response) { onResponse(response, start); });
}

void QNConfigMgr::onResponse(const HttpResponse& response, qint64 startMs) {
  // Only a 200 whose text is a JSON object with members is a configuration. Anything else
  // (a captive portal's page, an error page, an empty object) leaves the cached one in force.
  QString reason;
  if (response.error) {
    reason = *response.error;
  } else if (!response.isSuccess || response.statusCode != 200) {
    reason = QStringLiteral("HTTP status %1").arg(response.statusCode);
  } else if (response.content.isEmpty()) {
    reason = QStringLiteral("empty reply");
  } else if (const auto reply = jsonObject(response.content); !reply) {
    reason = QStringLiteral("reply is not a JSON object");
  } else if (reply->isEmpty()) {
    reason = QStringLiteral("reply is an empty JSON object");
  }

  if (!reason.isEmpty()) {
    UtilsLog::log("config", "request_config_complete",
                  {{"success", false},
                   {"content", response.content},
                   // The transport's own error, as the log has always shown it; a refused
                   // reply without one reads "nil".
                   {"exception", response.error ? *response.error : QStringLiteral("nil")},
                   {"duration", nowMs() - startMs}});
    mIsConfigLoading = false;
    post(false);
    return;
  }

  if (parseConfig(response.content)) {
    mIsConfigLoaded = true;
    platform::UserDefaults& defaults = platform::UserDefaults::standard();
    defaults.set(KEY_CONFIG, response.content);
    defaults.set(KEY_REQUEST_NEW, false);
    defaults.set(KEY_LAST_REQUEST_TIME, QVariant::fromValue<qint64>(nowMs()));
  }
  mIsConfigLoading = false;
  QVariantMap content{{"success", true}, {"content", response.content}, {"duration", nowMs() - startMs}};
  platform::Window* window = currentWindow();
  if (window && window->rootViewController())
    if (platform::ViewController* top = topViewController(window->rootViewController()))
      content.insert("page", runtimeClassName(top));
  UtilsLog::log("config", "request_config_complete", content);
  post(true);
}

bool QNConfigMgr::parseConfig(const QString& text) {
  if (text.isEmpty()) return false;
  const std::optional<QVariantMap> parsed = jsonObject(text);
  // Text that is not an object yields no members; the kept A/B record still applies.
  const QVariantMap reply = parsed.value_or(QVariantMap{});

  applyAbTest(reply);

  if (auto config = objectMember(reply, "config")) mAppConfig = *config;
  if (auto mediation = objectMember(reply, "mediation")) QNMediationMgr::shared().setConfig(*mediation);
  if (auto conversion = objectMember(reply, "conversion")) {
    const QVariant complete = conversion->value(QStringLiteral("conversion_complete"));
    QNConversionMgr::shared().mIsConversionComplete =
        complete.metaType().id() == QMetaType::Bool && complete.toBool();
  }
  if (auto country = objectMember(reply, "country")) {
    const QVariant ip = country->value(QStringLiteral("ip_country"));
    platform::UserDefaults::standard().set(QStringLiteral("ip_country"),
                                           ip.metaType().id() == QMetaType::QString ? ip.toString() : QString(""));
  }
  if (reply.contains(QStringLiteral("server_time")))
    mServerTime = jsonInteger(reply.value(QStringLiteral("server_time"))).value_or(0);
  return parsed.has_value();
}

void QNConfigMgr::applyAbTest(const QVariantMap& reply) {
  const QString storedText = UtilsKV::getString(QStringLiteral("key_abtest"), QString());
  const QVariantMap storedObject = jsonObject(storedText).value_or(QVariantMap{});
  QNABTest stored;
  if (!storedText.isEmpty()) stored.parse(storedObject);

  const QVariantMap freshObject = objectMember(reply, "ab_test").value_or(QVariantMap{});
  QNABTest fresh;
  fresh.parse(freshObject);

  // The kept record changes only for a strictly newer build number.
  if (stored.mAppVersion < fresh.mAppVersion) {
    QNABTest::shared().parse(freshObject);
    platform::UserDefaults::standard().set(QStringLiteral("key_abtest"), jsonText(freshObject));
  } else {
    QNABTest::shared().parse(storedObject);
  }
}
