#pragma once
// The time text of job events: "yyyy-MM-dd HH:mm:ss.SSS" in the time zone of Shanghai,
// whatever the device's own zone, so the service sees one clock.

#include <QDateTime>
#include <QString>
#include <QTimeZone>

class EventTimeFormatter {
 public:
  QString string(const QDateTime& time) const;
  QString string(qint64 msSince1970) const;
  const QTimeZone& timeZone() const { return zone_; }

 private:
  friend const EventTimeFormatter& eventTimeFormatter();
  EventTimeFormatter();
  QTimeZone zone_;
};

// The one shared formatter, created on first use. Any thread.
const EventTimeFormatter& eventTimeFormatter();
