#include "platform/foundation/ProxySettings.h"

#include <QMutex>

#include <ifaddrs.h>
#include <net/if.h>

namespace platform::ProxySettings {
namespace {
QMutex g_mutex;
std::optional<QStringList> g_override;
}  // namespace

QStringList scopedInterfaceNames() {
  {
    QMutexLocker lock(&g_mutex);
    if (g_override) return *g_override;
  }
  // Asked with every log line: the kernel's list as it is, without the per-interface
  // detail (addresses, hardware, MTU) a full interface listing gathers.
  QStringList names;
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return names;
  for (const ifaddrs* i = list; i; i = i->ifa_next) {
    if (!i->ifa_name || !(i->ifa_flags & IFF_UP) || (i->ifa_flags & IFF_LOOPBACK)) continue;
    const QString name = QString::fromLocal8Bit(i->ifa_name);
    if (!names.contains(name)) names << name;  // one entry per address
  }
  freeifaddrs(list);
  return names;
}

void setScopedInterfaceNamesForTesting(std::optional<QStringList> names) {
  QMutexLocker lock(&g_mutex);
  g_override = std::move(names);
}

}  // namespace platform::ProxySettings
