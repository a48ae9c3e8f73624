#include "Commercial/SplashVC.h"

#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

#include "Core/UtilsStore.h"
#include "Module/Index/IndexViewController.h"
#include "platform/foundation/Dispatch.h"
#include "platform/ui/NavigationController.h"

void SplashVC::viewDidLoad() {
  QNSplashUIViewController::viewDidLoad();
  QWidget* v = view();
  v->setStyleSheet(QStringLiteral("background: black;"));
  auto* layout = new QVBoxLayout(v);
  layout->setContentsMargins(40, 0, 40, 80);
  auto* title = new QLabel(QStringLiteral("Pellora"), v);
  title->setTextFormat(Qt::PlainText);
  title->setAlignment(Qt::AlignCenter);
  title->setStyleSheet(QStringLiteral("color: white; font-size: 34px; font-weight: bold;"));
  progress_ = new QProgressBar(v);
  progress_->setRange(0, 100);
  progress_->setTextVisible(false);
  progress_->setFixedHeight(6);
  progress_->setStyleSheet(
      QStringLiteral("QProgressBar { background: rgba(255,255,255,40); border: none; border-radius: 3px; }"
                     "QProgressBar::chunk { background: %1; border-radius: 3px; }")
          .arg(UtilsStore::themeGreenColor().name()));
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
