#include "QN/QNConfigMgr.h"

#include "platform/foundation/NotificationCenter.h"

// Minimal body until the configuration client lands: a request announces a failure.
QNConfigMgr& QNConfigMgr::shared() {
  static QNConfigMgr mgr;
  return mgr;
}

void QNConfigMgr::requestConfig(int, bool, const QString&) {
  platform::NotificationCenter::defaultCenter().post(kConfigUpdateNotification, nullptr, {{"success", false}});
}

bool QNConfigMgr::parseConfig(const QString& text) { return !text.isEmpty(); }
