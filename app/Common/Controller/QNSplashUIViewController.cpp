#include "Common/Controller/QNSplashUIViewController.h"

#include "Core/UtilsLog.h"
#include "QN/QNConfigMgr.h"
#include "QN/QNConversionMgr.h"
#include "QN/QNInitMgr.h"
#include "platform/services/Analytics.h"
#include "platform/services/Attribution.h"

namespace {
// The attribution service's standard event of a completed registration; the analytics
// service gets an event of the same name.
const QString kCompleteRegistration = QStringLiteral("complete_registration");
}  // namespace

QNSplashUIViewController::QNSplashUIViewController(QObject* parent)
    : QNUIViewController(parent),
      configMgr(&QNConfigMgr::shared()),
      conversionMgr(&QNConversionMgr::shared()),
      initMgr(&QNInitMgr::shared()) {}

QNSplashUIViewController::~QNSplashUIViewController() {
  // The sequencer does not own its listeners: a screen destroyed before completion leaves.
  initMgr->removeListener(this);
}

void QNSplashUIViewController::viewDidLoad() {
  QNUIViewController::viewDidLoad();
  UtilsLog::log("alive", "start", {});
  UtilsLog::log("splash", "create", {});
  platform::Attribution::shared().logEvent(kCompleteRegistration, {});
  platform::Analytics::shared().logEvent(kCompleteRegistration);
  platform::SocialEvents::shared().logEvent(QStringLiteral("custom_complete_registration"));
  if (initMgr->mIsInitComplete)
    onInitComplete();
  else
    initMgr->addListener(this);
}

void QNSplashUIViewController::onInitComplete() { initMgr->removeListener(this); }

void QNSplashUIViewController::viewWillDisappear(bool animated) {
  QNUIViewController::viewWillDisappear(animated);
  initMgr->removeListener(this);
}
