#pragma once
// The impact feedback of the phone's taptic engine. This machine has none: each impact is
// recorded ("impact light", "impact medium",
// "impact heavy") and nothing else happens.

#include "platform/services/CallRecorder.h"

namespace platform {

enum class ImpactStyle { Light, Medium, Heavy };

class Haptics : public CallRecorder {
 public:
  static Haptics& shared();
  void impactOccurred(ImpactStyle style);
};

}  // namespace platform
