/*
 * Classifies the launch by comparing the stored build number with the running one, then reports
 * the outcome as an "alive" event. The stored values are read before they are overwritten, and the
 * result is published atomically before the events go out.
 */
#include "Core/UtilsInstall.h"

#include <atomic>

#include "Core/DeviceIdentity.h"
#include "Core/QNLog.h"
#include "Core/UtilsKV.h"
#include "Core/UtilsLog.h"
#include "platform/foundation/Scheduler.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/services/Analytics.h"
#include "platform/services/Attribution.h"

namespace {
std::atomic<int> g_installState{-1};
}  // namespace

int installState() { return g_installState.load(); }

void UtilsInstall::check() {
  platform::UserDefaults& defaults = platform::UserDefaults::standard();
  const qint64 build = appBuildNumber();

  // Both reads come before their writes: read afterwards, the build would equal the current one
  // and a new install would look like an ordinary run.
  const qint64 previousBuild = UtilsKV::getInt("key_app_version", -1);
  defaults.set("key_app_version", build);
  const bool newUser = UtilsKV::getBool("key_is_new_user", true);
  defaults.set("key_is_new_user", false);

  // With build 42: nothing stored gives 0, a stored 41 gives 1, a stored 42 or 43 gives 2. A
  // missing build with the new-user flag already false counts as an update from -1.
  if (previousBuild < 0 && newUser) {
    g_installState.store(0);
    // Milliseconds divided down to whole seconds.
    defaults.set("key_install_time", platform::Scheduler::shared().wallClockMs() / 1000);
    UtilsLog::log("alive", "new");
    platform::Attribution::shared().logEvent("new", {});
    platform::SocialEvents::shared().logEvent("custom_new");
  } else if (previousBuild < build) {
    g_installState.store(1);
    UtilsLog::log("alive", "update", {{"old_version", previousBuild}});
  } else {
    g_installState.store(2);
    UtilsLog::log("alive", "run");
  }
  QNLog::shared().uploadLog();
}
