#pragma once
// The remote configuration client.

#include <QString>

inline const QString kConfigUpdateNotification = QStringLiteral("config_update_notification");

class QNConfigMgr {
 public:
  static QNConfigMgr& shared();
  bool mIsConfigLoaded = false;
  bool mIsConfigLoading = false;
  void requestConfig(int type, bool force, const QString& tag);
  bool parseConfig(const QString& text);
};
