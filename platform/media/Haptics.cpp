#include "platform/media/Haptics.h"

namespace platform {

Haptics& Haptics::shared() {
  static Haptics haptics;
  return haptics;
}

void Haptics::impactOccurred(ImpactStyle style) {
  record(style == ImpactStyle::Light ? QStringLiteral("impact light") : QStringLiteral("impact medium"));
}

}  // namespace platform
