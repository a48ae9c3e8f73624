/*
 * Defines the three process-wide instances, each a function-local static that is built on the
 * first shared() call.
 */
#include "platform/services/Analytics.h"

namespace platform {

Analytics& Analytics::shared() {
  static Analytics a;
  return a;
}

SocialEvents& SocialEvents::shared() {
  static SocialEvents s;
  return s;
}

UserNotificationCenter& UserNotificationCenter::shared() {
  static UserNotificationCenter c;
  return c;
}

}  // namespace platform
