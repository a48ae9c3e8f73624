#pragma once
// Dates inside stored records: seconds since 1 January 2001 00:00:00 UTC as a floating-point
// number, the encoding the stores have always written. Kept as read, so a record loaded
// and saved again writes the same number.

#include <QDateTime>
#include <QTimeZone>

#include "platform/foundation/Scheduler.h"

namespace ReferenceDate {

// Milliseconds from 1970 to the reference date.
inline constexpr qint64 kOffsetMs = 978'307'200'000LL;

inline double fromMSecsSinceEpoch(qint64 ms) { return double(ms - kOffsetMs) / 1000.0; }

// Now, by the scheduler's wall clock (virtual in tests).
inline double now() { return fromMSecsSinceEpoch(platform::Scheduler::shared().wallClockMs()); }

inline QDateTime toDateTime(double secondsSinceReference) {
  return QDateTime::fromMSecsSinceEpoch(qRound64(secondsSinceReference * 1000.0) + kOffsetMs, QTimeZone::utc());
}

}  // namespace ReferenceDate
