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

QString appAccountToken() {
  static std::mutex m;
  std::lock_guard lock(m);
  QString token = UtilsKV::getString("key_app_acount_token", "");
  if (token.isEmpty()) {
    token = QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
    platform::UserDefaults::standard().set("key_app_acount_token", token);
  }
  return token.toLower();
}

QVariantMap commonParams() { return {{"device_id", deviceId()}}; }

QVariantMap headerParams() { return {{"device_id", deviceId()}, {"token", appAccountToken()}}; }
