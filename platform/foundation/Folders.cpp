/*
 * Resolves the application's folders to paths and creates each one on the call that asks for it. A
 * root set for testing takes the place of the system's locations, and the mutex guards that root
 * against a change during a lookup.
 */
#include "platform/foundation/Folders.h"

#include <QDir>
#include <QMutex>
#include <QStandardPaths>

namespace platform::Folders {
namespace {
QMutex g_mutex;
QString g_root;

QString ensure(const QString& path) {
  QDir().mkpath(path);
  return path;
}

QString standard(QStandardPaths::StandardLocation loc, const char* testName) {
  QMutexLocker lock(&g_mutex);
  if (!g_root.isEmpty()) return ensure(g_root + "/" + testName);
  return ensure(QStandardPaths::writableLocation(loc));
}
}  // namespace

QString caches() { return standard(QStandardPaths::CacheLocation, "Caches"); }

// With root /tmp/t this gives /tmp/t/Documents, beside /tmp/t/Data and not within it.
QString documents() {
  {
    QMutexLocker lock(&g_mutex);
    if (!g_root.isEmpty()) return ensure(g_root + "/Documents");
  }
  return ensure(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + "/Documents");
}

QString data() { return standard(QStandardPaths::AppDataLocation, "Data"); }

QString settings() { return standard(QStandardPaths::AppConfigLocation, "Preferences"); }

void setRootForTesting(const QString& root) {
  QMutexLocker lock(&g_mutex);
  g_root = root;
}

}  // namespace platform::Folders
