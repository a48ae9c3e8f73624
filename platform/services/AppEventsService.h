#pragma once
// The social network's application-events service, as far as the application calls it.
// It runs simulated here: events are recorded, nothing leaves the machine.

#include <QMutex>
#include <QString>
#include <QStringList>

namespace platform {

class AppEventsService {
 public:
  static AppEventsService& shared();

  void logEvent(const QString& name);
  QStringList loggedEvents() const;
  void resetForTesting();

 private:
  mutable QMutex mutex_;
  QStringList events_;
};

}  // namespace platform
