#pragma once
// The event log and crash file writer with their uploads.

#include <QObject>

class QNLog {
 public:
  static QNLog& shared();
  // Asks for an upload of the log file (returns at once).
  void uploadLog();
  // Tests: how many uploads were asked for.
  int uploadRequestCount() const { return uploadRequests_; }

 private:
  int uploadRequests_ = 0;
};
