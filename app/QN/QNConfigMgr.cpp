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

// Largest reply taken as a configuration. The text is kept in the settings file and
// parsed at every launch; real configurations are a few KiB.
constexpr qsizetype kMaxConfigBytes = 1 << 20;
// Longest reply text the completion event carries whole.
constexpr qsizetype kMaxLoggedBytes = 4096;

// UTF-8 bytes of one character starting at text[i]; `units` gets its UTF-16 length.
int utf8Bytes(QStringView text, qsizetype i, int* units) {
  const char16_t c = text[i].unicode();
  *units = 1;
  if (c < 0x80) return 1;
  if (c < 0x800) return 2;
  if (QChar::isHighSurrogate(c) && i + 1 < text.size() && QChar::isLowSurrogate(text[i + 1].unicode())) {
    *units = 2;
    return 4;
  }
  return 3;
}

qsizetype utf8Size(QStringView text) {
  qsizetype bytes = 0;
  int units = 1;
  for (qsizetype i = 0; i < text.size(); i += units) bytes += utf8Bytes(text, i, &units);
  return bytes;
}

// The reply as the completion event carries it: whole up to 4 KiB, else its first 4 KiB
// (whole characters) and the count of the bytes left out, so one odd reply cannot make a
// record of megabytes that every log upload then carries.
QString loggedContent(const QString& content) {
  qsizetype bytes = 0, i = 0;
  int units = 1;
  for (; i < content.size(); i += units) {
    const int n = utf8Bytes(content, i, &units);
    if (bytes + n > kMaxLoggedBytes) break;
    bytes += n;
  }
  if (i == content.size()) return content;
  const qsizetype rest = utf8Size(QStringView(content).mid(i));
  return content.left(i) + QStringLiteral("\u2026(%1 more bytes)").arg(rest);
}

// A configuration member of the kind its reader expects.
bool isConfigMember(const QString& key, const QVariant& value) {
  static const QStringList kObjects{"config", "mediation", "ab_test", "conversion", "country"};
  if (kObjects.contains(key)) return value.metaType().id() == QMetaType::QVariantMap;
  if (key == QLatin1String("server_time")) {
    switch (value.metaType().id()) {
      case QMetaType::Int:
      case QMetaType::UInt:
      case QMetaType::LongLong:
      case QMetaType::ULongLong:
      case QMetaType::Double: return true;
      default: return false;
    }
  }
  return false;
}

// Why a 200 reply's text is not a configuration; empty when it is one: a JSON object of at
// most 1 MiB with at least one member the configuration's readers take, of its kind.
QString refusal(const QString& content) {
  if (content.isEmpty()) return QStringLiteral("empty reply");
  // A UTF-16 text has at least as many UTF-8 bytes as it has units: no count needed when
  // it is too long already.
  if (content.size() > kMaxConfigBytes || utf8Size(content) > kMaxConfigBytes)
    return QStringLiteral("reply is larger than %1 bytes").arg(kMaxConfigBytes);
  const std::optional<QVariantMap> reply = jsonObject(content);
  if (!reply) return QStringLiteral("reply is not a JSON object");
  for (auto it = reply->cbegin(); it != reply->cend(); ++it)
    if (isConfigMember(it.key(), it.value())) return {};
  return QStringLiteral("reply holds no configuration member");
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
  // Only a 200 whose text is a configuration is taken. Anything else (a captive portal's
  // page, an error page, an object of some other service, one of megabytes) leaves the
  // cached one in force.
  QString reason;
  if (response.error) {
    reason = *response.error;
  } else if (!response.isSuccess || response.statusCode != 200) {
    reason = QStringLiteral("HTTP status %1").arg(response.statusCode);
  } else {
    reason = refusal(response.content);
  }

  if (!reason.isEmpty()) {
    UtilsLog::log("config", "request_config_complete",
                  {{"success", false},
                   {"content", loggedContent(response.content)},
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
  QVariantMap content{
      {"success", true}, {"content", loggedContent(response.content)}, {"duration", nowMs() - startMs}};
  platform::Window* window = currentWindow();
  if (window && window->rootViewController())
    if (platform::ViewController* top = topViewController(window->rootViewController()))
      content.insert("page", runtimeClassName(top));
  UtilsLog::log("config", "request_config_complete", content);
  post(true);
}

QString QNConfigMgr::cachedConfig() {
  const QString text = UtilsKV::getString(KEY_CONFIG, QString(""));
  if (text.isEmpty()) return text;
  if (!refusal(text).isEmpty()) {
    platform::UserDefaults::standard().remove(KEY_CONFIG);
    return QString("");
  }
  return text;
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
