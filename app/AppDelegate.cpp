#include "AppDelegate.h"

#include "BuildSettings.h"
#include "Common/Utils/FavoritesManager.h"
#include "Common/Utils/ImageHistoryManager.h"
#include "Core/AppStatusMgr.h"
#include "Core/DeviceIdentity.h"
#include "Core/UtilsKV.h"
#include "Module/ChatBot/ViewModel/ChatBotViewModel.h"
#include "QN/AppConfigMgr.h"
#include "QN/QNConfigMgr.h"
#include "QN/QNMediationMgr.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/LaunchPaint.h"
#include "platform/services/Analytics.h"

AppDelegate::AppDelegate() = default;

AppDelegate::~AppDelegate() {
  if (listener_) QNMediationMgr::shared().removeListener(listener_.get());
}

InitCofnig AppDelegate::initConfig() {
  InitCofnig config;
  config.domain = QString::fromUtf8(BuildSettings::kServiceDomain);
  config.publicKey = QString::fromUtf8(BuildSettings::kServerPublicKeyPem);
  config.privateKey = QString::fromUtf8(BuildSettings::kAppPrivateKeyPem);
  return config;
}

void AppDelegate::onCreate(platform::Application& app, const QVariantMap& launchOptions) {
  auto& center = platform::NotificationCenter::defaultCenter();
  // 1. Application status.
  observers_.push_back(center.addObserver(platform::Notifications::kDidBecomeActive,
                                          [](const platform::Notification&) { AppStatusMgr::shared().becomeActive(); }));
  observers_.push_back(center.addObserver(platform::Notifications::kWillResignActive,
                                          [](const platform::Notification&) { AppStatusMgr::shared().becomeNoActive(); }));
  // 2. The previous run's application settings.
  AppConfigMgr::shared().load();
  // 3. Analytics and push messaging.
  platform::Analytics::shared().configure();
  platform::Analytics::shared().setUserId(deviceId());
  // 4. The social network's launch hook.
  platform::SocialEvents::shared().applicationDidFinishLaunching(launchOptions);
  // 5. The advertising listener.
  registerAdvertisingListener();
  // 6. Delegates of the notification centre and the messaging service (their defaults apply).
  platform::UserNotificationCenter::shared().setDelegate(this);
  platform::Analytics::shared().setMessagingDelegate(this);
  // 7. Remote notifications, without asking for permission.
  app.registerForRemoteNotifications();
  // The user's stores leave the caches folder, where an earlier version kept them and which
  // cleaners empty, at this start rather than when each is first opened.
  platform::LaunchPaint::afterFirstPaint(nullptr, [] {
    ImageHistoryManager::defaultFolder();
    FavoritesManager::defaultFolder();
    ChatBotViewModel::defaultFolder();
  });
}

void AppDelegate::registerAdvertisingListener() {
  listener_ = std::make_unique<SimpleMediationListener>();
  // The mediation service may report on its own thread: the requests run on the main queue.
  listener_->onInitCompelteDelete = [this] { platform::Dispatch::mainOrNow([this] { requestApplicationAd(); }); };
  listener_->onAdClosedDelete = [](const MediationInfo& info) {
    if (info.key == AdKey::inter) QNMediationMgr::shared().requestAd(AdKey::inter, RequestScene::impression);
  };
  QNMediationMgr::shared().addListener(listener_.get());
  observers_.push_back(platform::NotificationCenter::defaultCenter().addObserver(
      kConfigUpdateNotification, [this](const platform::Notification&) { requestApplicationAd(); }));
}

void AppDelegate::requestApplicationAd() {
  QNMediationMgr& mediation = QNMediationMgr::shared();
  if (!mediation.isSdkInitialized()) return;
  if (!QNConfigMgr::shared().mIsConfigLoaded) return;
  if (hasRequestAd) return;
  hasRequestAd = true;
  if (UtilsStore::getBool("shouldShowInterNew", true)) mediation.requestAd(AdKey::newUser, RequestScene::application);
  mediation.requestAd(AdKey::splash, RequestScene::application);
  mediation.requestAd(AdKey::inter, RequestScene::application);
}
