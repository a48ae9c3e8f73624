#include "platform/services/Consent.h"

#include "platform/foundation/Dispatch.h"

namespace platform {

Consent& Consent::shared() {
  static Consent c;
  return c;
}

void Consent::requestInfoUpdate(const QObject* context, std::function<void(bool)> completion) {
  record("requestInfoUpdate");
  Dispatch::main(context, [completion = std::move(completion)] {
    if (completion) completion(true);
  });
}

void Consent::loadAndPresentIfRequired(const QObject* context, std::function<void(bool)> completion) {
  record("loadAndPresentIfRequired");
  Dispatch::main(context, [completion = std::move(completion)] {
    if (completion) completion(true);
  });
}

TrackingAuthorization& TrackingAuthorization::shared() {
  static TrackingAuthorization t;
  return t;
}

void TrackingAuthorization::requestAuthorization(const QObject* context, std::function<void(Status)> completion) {
  record("requestAuthorization");
  if (status_ == Status::NotDetermined) status_ = answer_;
  const Status s = status_;
  Dispatch::main(context, [completion = std::move(completion), s] {
    if (completion) completion(s);
  });
}

}  // namespace platform
