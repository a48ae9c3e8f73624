#include "Commercial/guide/GuidePageVC.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "Common/View/Theme.h"
#include "Core/Localized.h"
#include "Module/Index/IndexViewController.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/NavigationController.h"

void GuidePageVC::viewDidLoad() {
  QNSplashUIViewController::viewDidLoad();
  QWidget* v = view();
  Theme::setScreenBackground(v);
  auto* layout = new QVBoxLayout(v);
  layout->setContentsMargins(32, 0, 32, 60);
  QLabel* title = Theme::makeLabel(localized("guide_welcome"), Theme::font(Theme::kBold, 28), v);
  auto* button = new QPushButton(localized("continue"), v);
  button->setObjectName(QStringLiteral("guideContinueButton"));
  Theme::stylePrimaryButton(button, Theme::font(Theme::kBold, 18), 52);
  layout->addStretch();
  layout->addWidget(title);
  layout->addStretch();
  layout->addWidget(button);
  QObject::connect(button, &QPushButton::clicked, this, [this] { finishGuide(); });
}

void GuidePageVC::finishGuide() {
  if (finished_) return;
  finished_ = true;
  platform::UserDefaults::standard().set(QStringLiteral("hasShowGuide"), true);
  if (platform::NavigationController* nav = navigationController())
    nav->setViewControllers({new IndexViewController()}, false);
}
