/*
 * Logs the launch and session events, taking both moments from the scheduler's wall clock so that
 * a duration is one subtraction: created at 4000 and ended at 9000 logs 5000.
 */
#include "Common/Controller/QNAliveLog.h"

#include "Core/UtilsLog.h"
#include "platform/foundation/Scheduler.h"

namespace QNAliveLog {

qint64 logLaunch(const QString& name) {
  const qint64 now = platform::Scheduler::shared().wallClockMs();
  UtilsLog::log("alive", "launch", {{"launch", "session"}, {"name", name}});
  return now;
}

void logSession(const QString& name, qint64 createTime) {
  const qint64 now = platform::Scheduler::shared().wallClockMs();
  UtilsLog::log("alive", "session", {{"name", name}, {"duration", QString::number(now - createTime)}});
}

}  // namespace QNAliveLog
