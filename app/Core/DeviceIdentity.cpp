#include "Core/DeviceIdentity.h"

#include <QUuid>

#include <mutex>

#include "Core/UtilsKV.h"
#include "platform/foundation/UserDefaults.h"

// Minimal body until device identity lands.
QString deviceId() {
  static std::mutex m;
  std::lock_guard lock(m);
  QString id = UtilsKV::getString("key_device_id", "");
  if (id.isEmpty()) {
    id = QUuid::createUuid().toString(QUuid::WithoutBraces).remove('-').toUpper();
    platform::UserDefaults::standard().set("key_device_id", id);
  }
  return id;
}
