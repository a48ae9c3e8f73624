#pragma once

#include <QObject>
#include <QPointer>

namespace platform {

// The asker of an asynchronous call, kept for its completion: a context object that was
// given and has been destroyed since stays gone, whichever thread looks. A null context
// binds to nothing (the completion always runs). Cheap to copy across threads.
class BoundContext {
 public:
  BoundContext(const QObject* context = nullptr)  // NOLINT: every call site passes a QObject
      : ptr_(context), bound_(context != nullptr) {}
  // Given, and destroyed since.
  bool isGone() const { return bound_ && ptr_.isNull(); }

 private:
  QPointer<const QObject> ptr_;
  bool bound_;
};

}  // namespace platform
