#include "platform/services/ServiceStore.h"

#include <QMutex>

#include "platform/foundation/Folders.h"
#include "platform/foundation/UserDefaults.h"

namespace platform::ServiceStore {

QString value(const QString& key, const std::function<QString()>& make) {
  static QMutex mutex;
  QMutexLocker lock(&mutex);
  // Opened at each use: tests move the settings folder between cases.
  UserDefaults store(Folders::settings() + QStringLiteral("/services.json"));
  QString v = store.stringForKey(key);
  if (v.isEmpty()) {
    v = make();
    store.set(key, v);
  }
  return v;
}

}  // namespace platform::ServiceStore
