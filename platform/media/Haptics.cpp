/*
 * Turns each impact style into a fixed text passed to record, on one shared instance created at
 * first use.
 */
#include "platform/media/Haptics.h"

namespace platform {

Haptics& Haptics::shared() {
  static Haptics haptics;
  return haptics;
}

void Haptics::impactOccurred(ImpactStyle style) {
  switch (style) {
    case ImpactStyle::Light: record(QStringLiteral("impact light")); return;
    case ImpactStyle::Medium: record(QStringLiteral("impact medium")); return;
    case ImpactStyle::Heavy: record(QStringLiteral("impact heavy")); return;
  }
}

}  // namespace platform
