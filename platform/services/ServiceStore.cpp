#include "platform/services/ServiceStore.h"

#include <QMutex>

#include <memory>

#include "platform/foundation/Folders.h"
#include "platform/foundation/UserDefaults.h"

namespace platform::ServiceStore {

QString value(const QString& key, const std::function<QString()>& make) {
  static QMutex mutex;
  // The store of the settings folder in use (tests move the folder between cases). It stays
  // open, so a new value reaches the file in the background like any other setting (and
  // at quit or in the background at the latest) instead of the caller waiting for the disk.
  static std::unique_ptr<UserDefaults>* store = new std::unique_ptr<UserDefaults>;
  QMutexLocker lock(&mutex);
  const QString path = Folders::settings() + QStringLiteral("/services.json");
  if (!*store || (*store)->filePath() != path) {
    store->reset();
    *store = std::make_unique<UserDefaults>(path);
  }
  QString v = (*store)->stringForKey(key);
  if (v.isEmpty()) {
    v = make();
    (*store)->set(key, v);
  }
  return v;
}

}  // namespace platform::ServiceStore
