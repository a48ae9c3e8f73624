#include "Module/Index/IndexViewController.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "Common/Controller/ZTNavgationViewController.h"
#include "Common/View/Theme.h"
#include "Core/Localized.h"
#include "Module/ChatBot/ChatBotViewController.h"

QPointer<IndexViewController> indexVC;

IndexViewController::IndexViewController(QObject* parent) : ZTBaseViewController(parent) { indexVC = this; }

void IndexViewController::openChat() {
  auto* nav = new ZTNavgationViewController(new ChatBotViewController());
  nav->setModalPresentationStyle(platform::ModalPresentationStyle::FullScreen);
  nav->setModalTransitionStyle(platform::ModalTransitionStyle::CrossDissolve);
  present(nav, true);
}

void IndexViewController::viewDidLoad() {
  ZTBaseViewController::viewDidLoad();
  auto* layout = new QVBoxLayout(view());
  layout->addWidget(Theme::makeLabel(QStringLiteral("Pellora"), Theme::font(Theme::kBold, 28), view()));
  auto* chat = new QPushButton(localized(QStringLiteral("chat")), view());
  chat->setObjectName(QStringLiteral("chatEntry"));
  Theme::stylePrimaryButton(chat, Theme::font(Theme::kBold, 18), 52);
  connect(chat, &QPushButton::clicked, this, &IndexViewController::openChat);
  layout->addWidget(chat);
  layout->addStretch();
}
