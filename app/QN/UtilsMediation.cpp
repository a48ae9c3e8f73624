#include "QN/UtilsMediation.h"

#include <QCryptographicHash>

#include <mutex>

#include "Core/DeviceIdentity.h"
#include "Core/UtilsLog.h"
#include "QN/QNMediationMgr.h"
#include "platform/foundation/Scheduler.h"

namespace {
QString platformName(quint8 index) { return mediationPlatformName(index); }

void logTrigger(const QString& key, bool success, const QString& message, const QString& action,
                const QString& idKey) {
  UtilsLog::log("mediation", "trigger",
                {{"action", action},
                 {"key", key},
                 {"success", success},
                 {"message", message},
                 {idKey, UtilsMediation::makeRequestId()}});
}
}  // namespace

QString adFormatText(AD_FORMAT format) {
  switch (format) {
    case AD_FORMAT::SPLASH:
      return QStringLiteral("splash");
    case AD_FORMAT::BANNER:
      return QStringLiteral("banner");
    case AD_FORMAT::NATIVE:
      return QStringLiteral("native");
    case AD_FORMAT::INTERSTITIAL:
      return QStringLiteral("interstitial");
    case AD_FORMAT::REWARDED_VIDEO:
      return QStringLiteral("rewarded_video");
    case AD_FORMAT::UNKNOWN:
      break;
  }
  return QStringLiteral("unknown");
}

QString adEventKindText(AdEventKind kind) {
  switch (kind) {
    case AdEventKind::request:
      return QStringLiteral("request");
    case AdEventKind::loaded:
      return QStringLiteral("loaded");
    case AdEventKind::load_failed:
      return QStringLiteral("load_failed");
    case AdEventKind::show_failed:
      return QStringLiteral("show_failed");
    case AdEventKind::impression:
      return QStringLiteral("impression");
    case AdEventKind::clicked:
      return QStringLiteral("clicked");
    case AdEventKind::rewarded:
      return QStringLiteral("rewarded");
    case AdEventKind::paid:
      return QStringLiteral("paid");
    case AdEventKind::close:
      return QStringLiteral("close");
  }
  return {};
}

QString UtilsMediation::makeRequestId() {
  const QByteArray seed = (deviceId() + QString::number(platform::Scheduler::shared().wallClockMs())).toUtf8();
  return QString::fromLatin1(QCryptographicHash::hash(seed, QCryptographicHash::Md5).toHex());
}

void UtilsMediation::logRequestTrigger(const QString& key, bool success, const QString& message) {
  logTrigger(key, success, message, "request", "request_id");
}

void UtilsMediation::logShowTrigger(const QString& key, bool success, const QString& message) {
  logTrigger(key, success, message, "impression", "show_id");
}

void UtilsMediation::logAdEvent(AdEventKind kind, const QString& key, AD_FORMAT format, quint8 platform,
                                const QString& adUnitId, const QString& onlyId, const QVariantMap& extra) {
  QVariantMap record{{"key", key},
                     {"format", adFormatText(format)},
                     {"platform", platformName(platform)},
                     {"id", adUnitId},
                     {"only_id", onlyId}};
  record.insert(extra);
  UtilsLog::log("mediation", adEventKindText(kind), record);
}

