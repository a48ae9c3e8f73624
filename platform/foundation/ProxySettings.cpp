#include "platform/foundation/ProxySettings.h"

#include <QMutex>
#include <QNetworkInterface>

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
  QStringList names;
  for (const QNetworkInterface& i : QNetworkInterface::allInterfaces()) {
    const auto flags = i.flags();
    if (flags.testFlag(QNetworkInterface::IsUp) && !flags.testFlag(QNetworkInterface::IsLoopBack))
      names << i.name();
  }
  return names;
}

void setScopedInterfaceNamesForTesting(std::optional<QStringList> names) {
  QMutexLocker lock(&g_mutex);
  g_override = std::move(names);
}

}  // namespace platform::ProxySettings
