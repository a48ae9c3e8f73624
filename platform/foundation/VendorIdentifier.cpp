/*
 * Derives a version 5 UUID from the first non-empty machine id file and the bundle identifier, so
 * equal inputs give equal results without anything being stored.
 */
#include "platform/foundation/VendorIdentifier.h"

#include <QFile>
#include <QMutex>

#include "platform/foundation/Bundle.h"

namespace platform::VendorIdentifier {
namespace {
QMutex g_mutex;
QStringList g_paths{QStringLiteral("/etc/machine-id"), QStringLiteral("/var/lib/dbus/machine-id")};

// The namespace of our vendor identifiers (any fixed UUID does; this one is ours).
const QUuid kNamespace(QStringLiteral("{6f1c2a4e-93b0-4c47-8d52-1e7a0b9f3c61}"));
}  // namespace

QUuid current() {
  QStringList paths;
  {
    // Copied so that the files are read without holding the lock.
    QMutexLocker lock(&g_mutex);
    paths = g_paths;
  }
  for (const QString& path : paths) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) continue;
    // Trimming matters: a trailing newline would change the UUID.
    const QByteArray machineId = f.read(256).trimmed();
    if (machineId.isEmpty()) continue;
    return QUuid::createUuidV5(kNamespace, machineId + '/' + Bundle::main().bundleIdentifier().toUtf8());
  }
  return {};
}

void setMachineIdPathsForTesting(const QStringList& paths) {
  QMutexLocker lock(&g_mutex);
  g_paths = paths;
}

}  // namespace platform::VendorIdentifier
