#pragma once
// The store's in-app review prompt. The store decides whether to show it; here it never
// does: each request is recorded and nothing is shown.

#include "platform/services/CallRecorder.h"

namespace platform {

class StoreReview : public CallRecorder {
 public:
  static StoreReview& shared();
  void requestReview();
  int requestCount() const;
};

}  // namespace platform
