#include "platform/foundation/ProxySettings.h"

#include <QMutex>

#include <ifaddrs.h>
#include <net/if.h>

#include "platform/foundation/Dispatch.h"
#include "platform/foundation/Scheduler.h"

namespace platform::ProxySettings {
namespace {
QMutex g_mutex;
std::optional<QStringList> g_override;
std::function<QStringList()> g_reader;

// The kernel's list as it is, without the per-interface detail (addresses, hardware, MTU) a
// full interface listing gathers.
QStringList kernelNames() {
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

std::function<QStringList()> systemReader() {
  QMutexLocker lock(&g_mutex);
  return g_reader ? g_reader : std::function<QStringList()>(&kernelNames);
}

// The last list read, when, and whether a read is under way.
struct Recent {
  QMutex mutex;
  std::optional<QStringList> names;
  qint64 readAtMs = 0;
  bool reading = false;
  quint64 generation = 0;  // a test's new reader makes an earlier read stale
};
Recent& recent() {
  static Recent* r = new Recent;  // never destroyed: a read may end while the process exits
  return *r;
}
}  // namespace

QStringList scopedInterfaceNames() {
  {
    QMutexLocker lock(&g_mutex);
    if (g_override) return *g_override;
  }
  return systemReader()();
}

QStringList recentScopedInterfaceNames() {
  {
    QMutexLocker lock(&g_mutex);
    if (g_override) return *g_override;
  }
  Recent& r = recent();
  const qint64 now = Scheduler::shared().monotonicMs();
  QMutexLocker lock(&r.mutex);
  if (!r.names) {
    lock.unlock();
    const QStringList names = systemReader()();
    lock.relock();
    r.names = names;
    r.readAtMs = now;
    return names;
  }
  if (now - r.readAtMs >= kRecentMs && !r.reading) {
    r.reading = true;
    const quint64 generation = r.generation;
    Dispatch::global([generation, read = systemReader()] {
      const QStringList names = read();
      const qint64 at = Scheduler::shared().monotonicMs();
      Recent& r = recent();
      QMutexLocker lock(&r.mutex);
      if (r.generation != generation) return;
      r.names = names;
      r.readAtMs = at;
      r.reading = false;
    });
  }
  return *r.names;
}

void setScopedInterfaceNamesForTesting(std::optional<QStringList> names) {
  QMutexLocker lock(&g_mutex);
  g_override = std::move(names);
}

void setSystemReaderForTesting(std::function<QStringList()> reader) {
  {
    QMutexLocker lock(&g_mutex);
    g_reader = std::move(reader);
  }
  Recent& r = recent();
  QMutexLocker lock(&r.mutex);
  r.names.reset();
  r.reading = false;
  ++r.generation;
}

}  // namespace platform::ProxySettings
