#pragma once
// Stand-ins for outside services keep a list of the calls made to them, so that a test
// (or a curious developer) can see what the application asked for.

#include <QMutex>
#include <QStringList>

namespace platform {

class CallRecorder {
 public:
  QStringList calls() const {
    QMutexLocker lock(&mutex_);
    return calls_;
  }
  void clearCalls() {
    QMutexLocker lock(&mutex_);
    calls_.clear();
  }

 protected:
  void record(const QString& call) {
    QMutexLocker lock(&mutex_);
    calls_.append(call);
  }

 private:
  mutable QMutex mutex_;
  QStringList calls_;
};

}  // namespace platform
