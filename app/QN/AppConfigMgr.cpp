/*
 * Holds the settings object as a map and as a typed bean, both replaced together by load(). The
 * update handler calls load() before posting its own notification, so receivers already see the
 * new values.
 */
#include "QN/AppConfigMgr.h"

#include "QN/QNConfigMgr.h"
#include "platform/foundation/NotificationCenter.h"

AppConfigMgr& AppConfigMgr::shared() {
  static AppConfigMgr mgr;
  return mgr;
}

AppConfigMgr::AppConfigMgr(QNConfigMgr* config) : config_(config) {}

AppConfigMgr::~AppConfigMgr() {
  // The handler captures this, so it must not outlive the manager.
  if (observer_) platform::NotificationCenter::defaultCenter().removeObserver(observer_);
}

QNConfigMgr& AppConfigMgr::config() const { return config_ ? *config_ : QNConfigMgr::shared(); }

void AppConfigMgr::load() {
  // The handler calls load() too; without this test each reload would add another observer.
  if (!observer_) {
    observer_ = platform::NotificationCenter::defaultCenter().addObserver(
        kConfigUpdateNotification, [this](const platform::Notification& n) { onRequestConfigComplete(n); });
  }
  const QVariant settings = config().mAppConfig.value(QStringLiteral("config"));
  mConfigMap = settings.metaType().id() == QMetaType::QVariantMap ? settings.toMap() : QVariantMap{};
  mConfigBean = AppConfigBean::fromMap(mConfigMap);
}

void AppConfigMgr::onRequestConfigComplete(const platform::Notification&) {
  load();
  platform::NotificationCenter::defaultCenter().post(kAppConfigUpdateNotification);
}
