/*
 * Keeps two process-wide time points that fill themselves from a monotonic clock on first read,
 * then hold that value until a setter replaces it.
 */
#include "Common/Utils/JobTime.h"

#include <optional>

#include "platform/foundation/Scheduler.h"

namespace {
std::optional<qint64> g_start;
std::optional<qint64> g_end;
}  // namespace

qint64 jobTimeNow() { return platform::Scheduler::shared().monotonicMs(); }

qint64 jobStartTime() {
  if (!g_start) g_start = jobTimeNow();
  return *g_start;
}

qint64 jobEndTime() {
  if (!g_end) g_end = jobTimeNow();
  return *g_end;
}

void setJobStartTime(qint64 ms) { g_start = ms; }
void setJobEndTime(qint64 ms) { g_end = ms; }

// Points 1500 and 1750 give "250ms".
QString durationText(qint64 earlier, qint64 later) {
  return QString::number(later > earlier ? later - earlier : 0) + QStringLiteral("ms");
}
