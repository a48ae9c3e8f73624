#include "Commercial/guide/GuidePageVC.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "Core/Localized.h"
#include "Module/Index/IndexViewController.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/NavigationController.h"

void GuidePageVC::viewDidLoad() {
  QNSplashUIViewController::viewDidLoad();
  QWidget* v = view();
  v->setStyleSheet(QStringLiteral("background: black;"));
  auto* layout = new QVBoxLayout(v);
  layout->setContentsMargins(32, 0, 32, 60);
  auto* title = new QLabel(localized("guide_welcome"), v);
  title->setTextFormat(Qt::PlainText);
  title->setAlignment(Qt::AlignCenter);
  title->setWordWrap(true);
  title->setStyleSheet(QStringLiteral("color: white; font-size: 28px; font-weight: bold;"));
  auto* button = new QPushButton(localized("continue"), v);
  button->setObjectName(QStringLiteral("guideContinueButton"));
  button->setFixedHeight(52);
  button->setStyleSheet(QStringLiteral(
      "QPushButton { background: #B8F75A; color: black; border-radius: 26px; font-size: 18px; font-weight: bold; }"));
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
