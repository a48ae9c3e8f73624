/*
 * Keeps each event's name and values in arrival order under one mutex, so any thread may log;
 * loggedEvents() returns a copy that later logging leaves unchanged.
 */
#include "platform/services/AttributionService.h"

namespace platform {

AttributionService& AttributionService::shared() {
  static AttributionService s;
  return s;
}

void AttributionService::logEvent(const QString& name, const QVariantMap& values) {
  QMutexLocker lock(&mutex_);
  events_.append({name, values});
}

QList<AttributionService::Event> AttributionService::loggedEvents() const {
  QMutexLocker lock(&mutex_);
  return events_;
}

void AttributionService::resetForTesting() {
  QMutexLocker lock(&mutex_);
  events_.clear();
}

}  // namespace platform
