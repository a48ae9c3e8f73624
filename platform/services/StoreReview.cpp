/*
 * Records each review request in the call log and counts requests by matching that same text.
 */
#include "platform/services/StoreReview.h"

namespace platform {

StoreReview& StoreReview::shared() {
  static StoreReview review;
  return review;
}

void StoreReview::requestReview() { record(QStringLiteral("requestReview")); }

int StoreReview::requestCount() const { return int(calls().count(QStringLiteral("requestReview"))); }

}  // namespace platform
