#include "platform/services/Attribution.h"

#include <QCryptographicHash>

#include "platform/foundation/Bundle.h"
#include "platform/foundation/Dispatch.h"

namespace platform {

Attribution& Attribution::shared() {
  static Attribution a;
  return a;
}

void Attribution::configure(const QString& devKey, const QString& appId, const QString& customerUserId) {
  Q_UNUSED(devKey);
  configured_ = true;
  record("configure:" + appId + ":" + customerUserId);
}

QString Attribution::installationId() const {
  // Stable for this application; derived from nothing that identifies the machine.
  const QByteArray seed = Bundle::main().bundleIdentifier().toUtf8() + "/attribution";
  return QString::number(QCryptographicHash::hash(seed, QCryptographicHash::Sha1).left(6).toHex().toULongLong(nullptr, 16));
}

void Attribution::start() {
  record("start");
  if (reported_ || !configured_) return;
  reported_ = true;
  Dispatch::main([this] {
    if (onConversionDataSuccess) onConversionDataSuccess({{"af_status", "Organic"}, {"is_first_launch", true}});
  });
}

void Attribution::deliverConversionDataForTesting(const QVariantMap& data) {
  if (onConversionDataSuccess) onConversionDataSuccess(data);
}


void Attribution::logEvent(const QString& name, const QVariantMap& values) {
  record("logEvent:" + name);
  QMutexLocker lock(&eventsMutex_);
  events_.append({name, values});
}

QList<Attribution::Event> Attribution::loggedEvents() const {
  QMutexLocker lock(&eventsMutex_);
  return events_;
}

void Attribution::clearEvents() {
  QMutexLocker lock(&eventsMutex_);
  events_.clear();
  clearCalls();
}

}  // namespace platform
