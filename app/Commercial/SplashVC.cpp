#include "Commercial/SplashVC.h"

#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

#include "Common/View/Theme.h"
#include "Module/Index/IndexViewController.h"
#include "platform/foundation/Dispatch.h"
#include "platform/ui/NavigationController.h"

void SplashVC::viewDidLoad() {
  QNSplashUIViewController::viewDidLoad();
  QWidget* v = view();
  Theme::setScreenBackground(v);
  auto* layout = new QVBoxLayout(v);
  layout->setContentsMargins(40, 0, 40, 80);
  QLabel* title = Theme::makeLabel(QStringLiteral("Pellora"), Theme::font(Theme::kBold, 34), v);
  progress_ = new QProgressBar(v);
  progress_->setRange(0, 100);
  Theme::styleProgressBar(progress_);
  layout->addStretch();
  layout->addWidget(title);
  layout->addStretch();
  layout->addWidget(progress_);
}

void SplashVC::viewDidAppear(bool animated) {
  QNSplashUIViewController::viewDidAppear(animated);
  if (started_) return;
  started_ = true;
  // The progress runs over the splash time in twenty steps, then the main screen follows.
  constexpr int kSteps = 20;
  for (int i = 1; i <= kSteps; ++i) {
    platform::Dispatch::after(kDefaultSplashTimeoutMs * i / kSteps, [this, i] {
      if (progress_) progress_->setValue(100 * i / kSteps);
      if (i == kSteps) goNext();
    }, this);
  }
}

void SplashVC::goNext() {
  if (wentNext_) return;
  wentNext_ = true;
  if (platform::NavigationController* nav = navigationController())
    nav->setViewControllers({new IndexViewController()}, false);
}
