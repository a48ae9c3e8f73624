/*
 * Runs one warm-start advertisement from the splash clock to dismissal. Loading the view starts
 * the clock and tries to show an advertisement at once; failing that, it requests one and leaves
 * the outcome to the listener callbacks, which are registered only between appearing and
 * disappearing. The clock, a close and a failed display all end in dismissScreen, where the first
 * to arrive wins.
 */
#include "Commercial/HotSplashAdVC.h"

#include "Commercial/SplashView.h"
#include "Module/Index/IndexViewController.h"
#include "QN/AppConfigMgr.h"
#include "QN/QNMediationMgr.h"
#include "platform/foundation/Bound.h"
#include "platform/foundation/Scheduler.h"

namespace {
const QString kSplashKey = QStringLiteral("page_ad_splash");
const QString kShowScene = QStringLiteral("splash_complete");
}  // namespace

HotSplashAdVC::HotSplashAdVC(QObject* parent)
    : platform::ViewController(parent),
      contentView(new SplashView),
      mAdListener(std::make_unique<SimpleMediationListener>()) {}

HotSplashAdVC::~HotSplashAdVC() {
  // The mediation service is given a raw pointer, so it must be withdrawn before the member that
  // owns the listener is destroyed, even if the screen never disappeared.
  QNMediationMgr::shared().removeListener(mAdListener.get());
}

IndexViewController* HotSplashAdVC::makeMainScreen() {
  auto* main = new IndexViewController();
  // Builds a new screen per call, because dismissed_ is never reset and an instance can therefore
  // serve only once.
  main->warmStartScreen = [] { return new HotSplashAdVC; };
  return main;
}

void HotSplashAdVC::loadView() { setView(contentView); }

void HotSplashAdVC::viewDidLoad() {
  platform::ViewController::viewDidLoad();
  // Milliseconds to seconds: 2500 gives 2.5.
  const float timeout = float(AppConfigMgr::shared().mConfigBean.splash_timeout / 1000.0);
  contentView->startProgress(timeout, platform::bound(this, [this] { dismissScreen(); }));
  setupAdListener();
  QNMediationMgr& mgr = QNMediationMgr::shared();
  if (mgr.showAd(kSplashKey, kShowScene)) {
    adShown();
    return;
  }
  mgr.requestAd(kSplashKey, QStringLiteral("splash"));
}

void HotSplashAdVC::viewWillAppear(bool animated) {
  platform::ViewController::viewWillAppear(animated);
  QNMediationMgr::shared().addListener(mAdListener.get());
}

void HotSplashAdVC::viewWillDisappear(bool animated) {
  platform::ViewController::viewWillDisappear(animated);
  QNMediationMgr::shared().removeListener(mAdListener.get());
}

void HotSplashAdVC::setupAdListener() {
  mAdListener->onAdLoadedDelete = platform::bound(this, [this](const MediationInfo& info) {
    // A load that arrives after the clock ran out must not put an advertisement over the main
    // screen.
    if (info.key != kSplashKey || dismissed_) return;
    if (QNMediationMgr::shared().showAd(kSplashKey, kShowScene))
      adShown();
    else
      dismissScreen();
  });
  mAdListener->onAdLoadFailedDelete = platform::bound(this, [this](const MediationInfo& info, int, const QString&) {
    if (info.key != kSplashKey) return;
    contentView->startProgress(0.5f, platform::bound(this, [this] { dismissScreen(); }));
  });
  mAdListener->onAdClosedDelete = platform::bound(this, [this](const MediationInfo& info) {
    if (info.key == kSplashKey) dismissScreen();
  });
  // An advertisement that could not be displayed ends the wait as a closed one does.
  mAdListener->onAdShowFailedDelete = platform::bound(this, [this](const MediationInfo& info, int, const QString&) {
    if (info.key == kSplashKey) dismissScreen();
  });
}

void HotSplashAdVC::adShown() {
  showingAd_ = true;
  // The empty callback takes the place of dismissScreen, so the splash time cannot end the screen
  // beneath a showing advertisement.
  if (contentView) contentView->startProgress(0.5f, [] {});
}

void HotSplashAdVC::dismissScreen() {
  if (dismissed_) return;
  dismissed_ = true;
  if (contentView && contentView->mTimer) contentView->mTimer->invalidate();
  dismiss(false);
}
