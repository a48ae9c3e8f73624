#include "Commercial/HotSplashAdVC.h"

#include <QPointer>

#include "Commercial/SplashView.h"
#include "Module/Index/IndexViewController.h"
#include "QN/AppConfigMgr.h"
#include "QN/QNMediationMgr.h"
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
  QNMediationMgr::shared().removeListener(mAdListener.get());
  if (contentView && !contentView->parent()) delete contentView;
}

IndexViewController* HotSplashAdVC::makeMainScreen() {
  auto* main = new IndexViewController();
  main->warmStartScreen = [] { return new HotSplashAdVC; };
  return main;
}

void HotSplashAdVC::loadView() { setView(contentView); }

void HotSplashAdVC::viewDidLoad() {
  platform::ViewController::viewDidLoad();
  QPointer<HotSplashAdVC> self(this);
  const float timeout = float(AppConfigMgr::shared().mConfigBean.splash_timeout / 1000.0);
  contentView->startProgress(timeout, [self] {
    if (self) self->dismissScreen();
  });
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
  QPointer<HotSplashAdVC> self(this);
  mAdListener->onAdLoadedDelete = [self](const MediationInfo& info) {
    if (!self || info.key != kSplashKey || self->dismissed_) return;
    if (QNMediationMgr::shared().showAd(kSplashKey, kShowScene))
      self->adShown();
    else
      self->dismissScreen();
  };
  mAdListener->onAdLoadFailedDelete = [self](const MediationInfo& info, int, const QString&) {
    if (!self || info.key != kSplashKey) return;
    self->contentView->startProgress(0.5f, [self] {
      if (self) self->dismissScreen();
    });
  };
  mAdListener->onAdClosedDelete = [self](const MediationInfo& info) {
    if (self && info.key == kSplashKey) self->dismissScreen();
  };
  // An advertisement that could not be displayed ends the wait as a closed one does.
  mAdListener->onAdShowFailedDelete = [self](const MediationInfo& info, int, const QString&) {
    if (self && info.key == kSplashKey) self->dismissScreen();
  };
}

void HotSplashAdVC::adShown() {
  showingAd_ = true;
  if (contentView) contentView->startProgress(0.5f, [] {});
}

void HotSplashAdVC::dismissScreen() {
  if (dismissed_) return;
  dismissed_ = true;
  if (contentView && contentView->mTimer) contentView->mTimer->invalidate();
  dismiss(false);
}
