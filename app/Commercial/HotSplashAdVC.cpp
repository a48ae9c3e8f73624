#include "Commercial/HotSplashAdVC.h"

#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include "Common/View/Theme.h"
#include "QN/IQNMediationMgrListener.h"
#include "QN/QNMediationMgr.h"

HotSplashAdVC::HotSplashAdVC(QObject* parent)
    : platform::ViewController(parent), mAdListener(std::make_unique<SimpleMediationListener>()) {}

HotSplashAdVC::~HotSplashAdVC() {
  if (listening_) QNMediationMgr::shared().removeListener(mAdListener.get());
}

void HotSplashAdVC::viewDidLoad() {
  platform::ViewController::viewDidLoad();
  // The splash screen's look, so the return reads as the launch did.
  QWidget* v = view();
  Theme::setScreenBackground(v);
  auto* layout = new QVBoxLayout(v);
  layout->addStretch();
  layout->addWidget(Theme::makeLabel(QStringLiteral("Pellora"), Theme::font(Theme::kBold, 34), v));
  layout->addStretch();
  setupAdListener();
  showingAd_ = QNMediationMgr::shared().showAd(QString::fromLatin1(kPlacement), QString::fromLatin1(kShowScene));
}

void HotSplashAdVC::setupAdListener() {
  QPointer<HotSplashAdVC> self(this);
  const auto ours = [](const MediationInfo& info) { return info.key == QLatin1String(kPlacement); };
  mAdListener->onAdClosedDelete = [self, ours](const MediationInfo& info) {
    if (self && ours(info)) self->finish();
  };
  // An advertisement that could not be put on screen after all ends the wait as a close does.
  mAdListener->onAdShowFailedDelete = [self, ours](const MediationInfo& info, int, const QString&) {
    if (self && ours(info)) self->finish();
  };
}

void HotSplashAdVC::viewWillAppear(bool animated) {
  platform::ViewController::viewWillAppear(animated);
  if (listening_) return;
  QNMediationMgr::shared().addListener(mAdListener.get());
  listening_ = true;
}

void HotSplashAdVC::viewDidAppear(bool animated) {
  platform::ViewController::viewDidAppear(animated);
  if (!showingAd_) finish();
}

void HotSplashAdVC::viewWillDisappear(bool animated) {
  platform::ViewController::viewWillDisappear(animated);
  if (!listening_) return;
  QNMediationMgr::shared().removeListener(mAdListener.get());
  listening_ = false;
}

void HotSplashAdVC::finish() {
  if (finished_) return;
  finished_ = true;
  dismiss(false);
}
