#include "Module/Index/IndexViewController.h"

#include <QLabel>
#include <QVBoxLayout>

#include "Common/View/IndexTabBarView.h"
#include "Common/View/Theme.h"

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
  layout->addWidget(tabBarView_);
}
