#pragma once
// The records of the advertising layer, all under the first key "mediation": a trigger
// record for every ad request and show decision, and one record per ad event.

#include <QString>
#include <QVariantMap>

#include <functional>

#include "QN/MediationTypes.h"

namespace UtilsMediation {
// 32 lower-case hex digits: MD5 of the device identifier followed by the time in
// milliseconds (two ids made in the same millisecond are equal).
QString makeRequestId();
void logRequestTrigger(const QString& key, bool success, const QString& message);
void logShowTrigger(const QString& key, bool success, const QString& message);
// One ad event; members of `extra` replace the base members of the same name.
void logAdEvent(MediationEvent kind, const QString& key, AD_FORMAT format, quint8 platform, const QString& adUnitId,
                const QString& onlyId, const QVariantMap& extra = {});
}  // namespace UtilsMediation
