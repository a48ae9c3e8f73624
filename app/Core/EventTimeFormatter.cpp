#include "Core/EventTimeFormatter.h"

#include <QLocale>

namespace {
// Shanghai has kept UTC+8 without daylight time since 1991; a system without the zone
// database still gets the right clock.
QTimeZone shanghai() {
  QTimeZone zone(QByteArrayLiteral("Asia/Shanghai"));
  return zone.isValid() ? zone : QTimeZone(8 * 3600);
}
}  // namespace

EventTimeFormatter::EventTimeFormatter() : zone_(shanghai()) {}

QString EventTimeFormatter::string(const QDateTime& time) const {
  static const QLocale zhCN(QLocale::Chinese, QLocale::China);
  return zhCN.toString(time.toTimeZone(zone_), QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
}

QString EventTimeFormatter::string(qint64 msSince1970) const {
  return string(QDateTime::fromMSecsSinceEpoch(msSince1970, QTimeZone::utc()));
}

const EventTimeFormatter& eventTimeFormatter() {
  static const EventTimeFormatter formatter;  // thread-safe first use
  return formatter;
}
