#pragma once
// The install attribution service, as far as the application calls it. It runs
// simulated here: events are recorded, nothing leaves the machine.

#include <QList>
#include <QMutex>
#include <QString>
#include <QVariantMap>

namespace platform {

class AttributionService {
 public:
  struct Event {
    QString name;
    QVariantMap values;
  };

  static AttributionService& shared();

  void logEvent(const QString& name, const QVariantMap& values);
  QList<Event> loggedEvents() const;
  void resetForTesting();

 private:
  mutable QMutex mutex_;
  QList<Event> events_;
};

}  // namespace platform
