/*
 * Builds the device profile on first use from the system's own values and two environment
 * overrides, then keeps it in one slot guarded by a mutex. Tests can fill the slot directly or
 * empty it; once emptied, the next current() reads the environment again.
 */
#include "platform/foundation/DeviceProfile.h"

#include <QList>
#include <QSysInfo>

#include <sys/utsname.h>

#include <mutex>
#include <optional>

namespace platform {
namespace {

DeviceProfile makeDefault() {
  DeviceProfile p;
  // The machine identifier the kernel reports stands for the phone's model identifier.
  struct utsname u {};
  p.modelIdentifier = uname(&u) == 0 ? QString::fromLatin1(u.machine) : QSysInfo::currentCpuArchitecture();
  p.systemVersion = QSysInfo::productVersion();
  const QByteArray size = qgetenv("PELLORA_DEVICE_SIZE");
  if (!size.isEmpty()) {
    const QList<QByteArray> parts = size.split('x');
    // "400x800" gives 400 by 800 points; "400", "400x0" or "axb" leaves the default size.
    if (parts.size() == 2 && parts[0].toInt() > 0 && parts[1].toInt() > 0)
      p.pointSize = QSize(parts[0].toInt(), parts[1].toInt());
  }
  bool ok = false;
  // An unset or non-numeric variable leaves ok false, so the default scale of 3.0 stays.
  const double scale = qEnvironmentVariable("PELLORA_DEVICE_SCALE").toDouble(&ok);
  if (ok && scale > 0) p.scale = scale;
  return p;
}

std::optional<DeviceProfile>& slot() {
  static std::optional<DeviceProfile> p;
  return p;
}
std::mutex g_mutex;

}  // namespace

const DeviceProfile& DeviceProfile::current() {
  std::lock_guard lock(g_mutex);
  if (!slot()) slot() = makeDefault();
  return *slot();
}

void DeviceProfile::setCurrentForTesting(const DeviceProfile& p) {
  std::lock_guard lock(g_mutex);
  slot() = p;
}

void DeviceProfile::resetForTesting() {
  std::lock_guard lock(g_mutex);
  slot().reset();
}

}  // namespace platform
