/*
 * Keeps event names in arrival order under one mutex, so threads may log while another reads;
 * readers get their own copy.
 */
#include "platform/services/AppEventsService.h"

namespace platform {

AppEventsService& AppEventsService::shared() {
  static AppEventsService s;
  return s;
}

void AppEventsService::logEvent(const QString& name) {
  QMutexLocker lock(&mutex_);
  events_.append(name);
}

QStringList AppEventsService::loggedEvents() const {
  QMutexLocker lock(&mutex_);
  return events_;
}

void AppEventsService::resetForTesting() {
  QMutexLocker lock(&mutex_);
  events_.clear();
}

}  // namespace platform
