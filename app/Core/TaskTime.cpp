/*
 * Hands out function-local statics by reference, so callers move a mark by assigning to the call's
 * result.
 */
#include "Core/TaskTime.h"

#include "platform/foundation/Scheduler.h"

namespace TaskTime {

qint64 now() { return platform::Scheduler::shared().monotonicMs(); }

qint64& taskStartTime() {
  static qint64 mark = now();
  return mark;
}

qint64& taskEndTime() {
  static qint64 mark = now();
  return mark;
}

}  // namespace TaskTime
