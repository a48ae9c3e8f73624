#include "Commercial/SplashVC.h"

#include <QEvent>
#include <QPointer>

#include "Commercial/HotSplashAdVC.h"
#include "Commercial/SplashView.h"
#include "Commercial/guide/GuidePageVC.h"
#include "Common/Extension/UIViewController+Background.h"
#include "Common/Controller/ZTNavgationViewController.h"
#include "Core/AppStatusMgr.h"
#include "Core/UtilsKV.h"
#include "Core/UtilsWindow.h"
#include "Module/Index/IndexViewController.h"
#include "QN/AppConfigMgr.h"
#include "QN/QNConfigMgr.h"
#include "QN/QNMediationMgr.h"
#include "platform/foundation/Bound.h"
#include "platform/foundation/LaunchPaint.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Scheduler.h"
#include "platform/ui/Window.h"

namespace {

const QString kSplashKey = QStringLiteral("page_ad_splash");

// The closure the screen gives the status tracker; its own type, so the screen can tell on
// release whether the slot still holds it (a screen it opened may have set its own since).
struct SplashActiveHandler {
  QPointer<SplashVC> vc;
  void operator()(bool active) const {
    if (vc) vc->onActiveStatusChange(active);
  }
};

float splashTimeoutSeconds() { return float(AppConfigMgr::shared().mConfigBean.splash_timeout / 1000.0); }

}  // namespace

SplashVC::SplashVC(QObject* parent)
    : QNSplashUIViewController(parent),
      splashUIView(new SplashView),
      mediationMgr(&QNMediationMgr::shared()),
      mAdListener(std::make_unique<SimpleMediationListener>()) {}

SplashVC::~SplashVC() {
  std::function<void(bool)>& slot = AppStatusMgr::shared().onActiveStatusChangeDelegate;
  if (const auto* handler = slot.target<SplashActiveHandler>(); handler && handler->vc == this) slot = nullptr;
  mediationMgr->removeListener(mAdListener.get());
  platform::NotificationCenter::defaultCenter().removeObservers(this);
}

void SplashVC::viewDidLoad() {
  QNSplashUIViewController::viewDidLoad();
  QWidget* v = view();
  splashUIView->setParent(v);
  splashUIView->setGeometry(v->rect());
  splashUIView->show();
  v->installEventFilter(this);
  setupAdListener();
  startSplashClock();
  AppStatusMgr::shared().onActiveStatusChangeDelegate = SplashActiveHandler{this};
  // The main screen comes next, as big as this one: what it draws at once is drawn meanwhile,
  // in a launch (that holds work for its first picture); a splash made otherwise (tests) does
  // not leave workers running past the application.
  if (platform::LaunchPaint::isHolding())
    platform::LaunchPaint::afterFirstPaint(this, [this] {
      IndexViewController::prepareAhead();
      if (QWidget* v = viewIfLoaded()) prepareBackgroundImage(v->size(), v->devicePixelRatioF());
    });
}

bool SplashVC::eventFilter(QObject* watched, QEvent* event) {
  if (watched == viewIfLoaded() && event->type() == QEvent::Resize) splashUIView->setGeometry(viewIfLoaded()->rect());
  return QNSplashUIViewController::eventFilter(watched, event);
}

void SplashVC::viewWillAppear(bool animated) {
  QNSplashUIViewController::viewWillAppear(animated);
  mediationMgr->addListener(mAdListener.get());
}

void SplashVC::viewWillDisappear(bool animated) {
  QNSplashUIViewController::viewWillDisappear(animated);
  mediationMgr->removeListener(mAdListener.get());
}

void SplashVC::startSplashClock() {
  splashUIView->startProgress(splashTimeoutSeconds(), platform::bound(this, [this] { enterMain(); }));
}

void SplashVC::setupAdListener() {
  mAdListener->onInitCompelteDelete = platform::bound(this, [this] {
    isInitSdkComplete = true;
    requestSplashAd();
  });
  mAdListener->onAdLoadedDelete = platform::bound(this, [this](const MediationInfo& info) {
    if (info.key != kSplashKey) return;
    splashAdHasResult = true;
    showSplashAd();
  });
  mAdListener->onAdLoadFailedDelete = platform::bound(this, [this](const MediationInfo& info, int, const QString&) {
    if (info.key != kSplashKey) return;
    splashAdHasResult = true;
    splashUIView->startProgress(0.5f, platform::bound(this, [this] { enterMain(); }));
  });
  mAdListener->onAdClosedDelete = platform::bound(this, [this](const MediationInfo& info) {
    if (info.key == kSplashKey) enterMain();
  });
  // An advertisement that could not be displayed ends the wait as a closed one does.
  mAdListener->onAdShowFailedDelete = platform::bound(this, [this](const MediationInfo& info, int, const QString&) {
    if (info.key == kSplashKey) enterMain();
  });
  // The registration ends with the screen.
  platform::NotificationCenter::defaultCenter().addObserver(
      QStringLiteral("app_config_update_notification"),
      [this](const platform::Notification& n) { onRequestConfigComplete(n); }, this);
}

void SplashVC::onRequestConfigComplete(const platform::Notification&) { requestSplashAd(); }

void SplashVC::requestSplashAd() {
  if (!mediationMgr->isSdkInitialized()) return;
  if (!QNConfigMgr::shared().mIsConfigLoaded) return;
  if (splashAdHasRequest) return;
  if (UtilsStore::getBool(QStringLiteral("shouldShowInterNew"), true))
    mediationMgr->requestAd(QStringLiteral("page_ad_new"), QStringLiteral("splash"));
  else
    splashAdHasRequest = mediationMgr->requestAd(kSplashKey, QStringLiteral("splash"));
  mediationMgr->requestAd(QStringLiteral("page_ad_inter"), QStringLiteral("splash"));
  mediationMgr->requestAd(QStringLiteral("page_ad_reward"), QStringLiteral("splash"));
}

void SplashVC::showSplashAd() {
  if (!isInitSdkComplete) return;
  if (splashAdHasRequest && !splashAdHasResult) return;
  if (enteredMain_) return;
  if (!mediationMgr->showAd(kSplashKey, QStringLiteral("splash_complete"))) {
    enterMain();
    return;
  }
  splashUIView->startProgress(0.5f, [] {});
  AppStatusMgr::shared().onActiveStatusChangeDelegate = nullptr;
  prepareMainScreen();
}

void SplashVC::prepareMainScreen() {
  // Made in the turn that closes the advertisement, the main screen, its feed's cells and
  // their texts held the main thread 10 ms and more just before its first picture; made in a
  // turn of its own while the advertisement shows, the close only puts it on screen. A timer's
  // turn, once the advertisement's first picture is drawn: a call queued from here would run
  // in the same batch of posted events as the showing. Not when the new user's interstitial
  // is still owed: the main screen shows that as it loads.
  if (!UtilsStore::getBool(QStringLiteral("hasShowGuide"), false) ||
      UtilsStore::getBool(QStringLiteral("shouldShowInterNew"), true))
    return;
  platform::Scheduler::shared().after(this, kPrepareMainAfterAdMs, [this] {
    platform::Window* window = currentWindow();
    if (enteredMain_ || preparedMain_ || !window) return;
    platform::ViewController* main = HotSplashAdVC::makeMainScreen();
    main->setParent(this);
    preparedMain_ = main;
    main->view()->resize(window->size());
    main->layoutViewIfNeeded();
  });
}

void SplashVC::onActiveStatusChange(bool active) {
  if (!active || !splashUIView) return;
  if (!splashUIView->mTimer)
    startSplashClock();
  else
    splashUIView->mTimer->fireNow();
}

void SplashVC::enterMain() {
  if (enteredMain_) return;
  enteredMain_ = true;
  if (splashUIView && splashUIView->mTimer) splashUIView->mTimer->invalidate();
  platform::ViewController* next = nullptr;
  if (preparedMain_) {
    next = preparedMain_;
    next->setParent(nullptr);
  } else if (UtilsStore::getBool(QStringLiteral("hasShowGuide"), false))
    next = HotSplashAdVC::makeMainScreen();
  else
    next = new GuidePageVC();
  if (platform::Window* window = currentWindow())
    window->setRootViewController(new ZTNavgationViewController(next));
  else
    delete next;
}
