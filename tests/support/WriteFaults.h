#pragma once
// Makes the durable writer's system calls fail for as long as it lives: the n-th call of a
// step (counted from 0, over every write of the process) fails with an errno, or, for a
// write, takes fewer bytes than it was given. Writes can also be cut into small pieces, so
// that a file of a few kilobytes takes many write calls and each can be made to fail.

#include <QList>
#include <QMap>

#include <cerrno>
#include <mutex>

#include "platform/foundation/DurableFile.h"

class WriteFaults {
 public:
  using Step = platform::DurableFile::Step;
  struct Fault {
    Step step;
    int nth = 0;          // which call of the step (-1: every one)
    int code = ENOSPC;    // the errno it fails with...
    qint64 shortTo = -1;  // ...or, for a write, how many bytes it takes instead
  };

  explicit WriteFaults(QList<Fault> faults = {}, qint64 piece = 0) : faults_(std::move(faults)), piece_(piece) {
    platform::DurableFile::setFaultHookForTesting([this](Step step, qint64& count) {
      std::lock_guard lock(mutex_);
      const int n = calls_[step]++;
      if (step == Step::Write && piece_ > 0 && count > piece_) count = piece_;
      for (const Fault& f : faults_) {
        if (f.step != step || (f.nth != n && f.nth != -1)) continue;
        if (f.shortTo >= 0) {
          count = qMin(count, f.shortTo);
          return 0;
        }
        return f.code;
      }
      return 0;
    });
  }
  ~WriteFaults() { platform::DurableFile::setFaultHookForTesting(nullptr); }
  WriteFaults(const WriteFaults&) = delete;
  WriteFaults& operator=(const WriteFaults&) = delete;

  // How many calls of `step` were made so far.
  int calls(Step step) const {
    std::lock_guard lock(mutex_);
    return calls_.value(step);
  }

 private:
  mutable std::mutex mutex_;
  QList<Fault> faults_;
  qint64 piece_;
  QMap<Step, int> calls_;
};

// Every write fails for want of room, as on a full disk.
inline QList<WriteFaults::Fault> diskFull() { return {{WriteFaults::Step::Write, -1, ENOSPC}}; }
