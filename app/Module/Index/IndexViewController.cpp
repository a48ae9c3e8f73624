#include "Module/Index/IndexViewController.h"

#include <QLabel>
#include <QVBoxLayout>

#include "Common/Controller/ZTNavgationViewController.h"
#include "Common/View/IndexTabBarView.h"
#include "Common/View/Theme.h"
#include "Module/ChatBot/ChatBotViewController.h"

IndexViewController::IndexViewController(QObject* parent) : ZTBaseViewController(parent) {}

void IndexViewController::openChat() {
  auto* nav = new ZTNavgationViewController(new ChatBotViewController());
  nav->setModalPresentationStyle(platform::ModalPresentationStyle::FullScreen);
  nav->setModalTransitionStyle(platform::ModalTransitionStyle::CrossDissolve);
  present(nav, true);
}

QPointer<IndexViewController> indexVC;

void IndexViewController::viewDidLoad() {
  ZTBaseViewController::viewDidLoad();
  indexVC = this;
  auto* layout = new QVBoxLayout(view());
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(Theme::makeLabel(QStringLiteral("Pellora"), Theme::font(Theme::kBold, 28), view()), 1);
  tabBarView_ = new IndexTabBarView(view());
  tabBarView_->setFixedHeight(tabBarView_->sizeHint().height());
  tabBarView_->clickTabHandler = [this](int tag) {
    if (tag == IndexTabBarView::Chat) openChat();
  };
  layout->addWidget(tabBarView_);
}
