/*
 * Builds the "mediation" log records and passes them to UtilsLog::log. Request and show triggers
 * share one helper and differ only in their action text and id field name; ad events are assembled
 * separately and carry the caller's onlyId instead of a generated id.
 */
#include "QN/UtilsMediation.h"

#include <QCryptographicHash>

#include <mutex>

#include "Core/DeviceIdentity.h"
#include "Core/UtilsLog.h"
#include "platform/foundation/Scheduler.h"

namespace {
// idKey is the field's name, not its value: the id is made afresh on each call and not returned,
// so callers cannot reuse it in later records.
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

void UtilsMediation::logAdEvent(MediationEvent kind, const QString& key, AD_FORMAT format, quint8 platform,
                                const QString& adUnitId, const QString& onlyId, const QVariantMap& extra) {
  QVariantMap record{{"key", key},
                     {"format", adFormatText(format)},
                     {"platform", mediationPlatformName(platform)},
                     {"id", adUnitId},
                     {"only_id", onlyId}};
  // Must follow the base fields, because inserting a map overwrites equal keys: an extra of {"id":
  // "x"} logs "x" in place of adUnitId.
  record.insert(extra);
  UtilsLog::log("mediation", adEventKindText(kind), record);
}

