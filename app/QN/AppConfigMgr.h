#pragma once
// The typed application settings: the "config" object inside the remote configuration's
// "config" member, reloaded after every configuration request.

#include <QString>
#include <QVariantMap>

#include "QN/AppConfigBean.h"

class QNConfigMgr;

namespace platform {
struct Notification;
}

// Posted without object after each reload that follows a configuration request.
inline const QString kAppConfigUpdateNotification = QStringLiteral("app_config_update_notification");

class AppConfigMgr {
 public:
  static AppConfigMgr& shared();
  // Reads the settings of `config` (the shared client unless a test gives another).
  explicit AppConfigMgr(QNConfigMgr* config = nullptr);
  ~AppConfigMgr();
  AppConfigMgr(const AppConfigMgr&) = delete;
  AppConfigMgr& operator=(const AppConfigMgr&) = delete;

  // Reloads the settings; the first call also starts following configuration requests.
  void load();
  // After every configuration request, whatever its outcome: reload, then announce.
  void onRequestConfigComplete(const platform::Notification& notification);

  QVariantMap mConfigMap;     // the settings object last loaded
  AppConfigBean mConfigBean;  // rebuilt whole at every load

 private:
  QNConfigMgr& config() const;
  QNConfigMgr* config_;
  quint64 observer_ = 0;
};
