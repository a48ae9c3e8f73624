#include "QN/QNLog.h"

// Minimal body until the event log lands.
QNLog& QNLog::shared() {
  static QNLog log;
  return log;
}

void QNLog::uploadLog() { ++uploadRequests_; }
