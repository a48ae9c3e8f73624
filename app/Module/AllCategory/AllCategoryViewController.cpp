#include "Module/AllCategory/AllCategoryViewController.h"

#include <QLabel>

#include "Common/Extension/UIViewControllerExtension.h"
#include "Common/View/Theme.h"
#include "Core/Localized.h"
#include "Module/Index/IndexViewController.h"
#include "platform/ui/Button.h"

void AllCategoryViewController::viewDidLoad() {
  ZTBaseViewController::viewDidLoad();
  titleButton_ = makeTitleButton(localized(QStringLiteral("all_category")));
  titleButton_->setParent(view());
  connect(titleButton_, &QAbstractButton::clicked, this, [this] { onBack(this); });
  titleButton_->show();
  // The catalogue is the main screen's; the screen keeps no copy of it.
  QString title;
  if (indexVC) {
    const QList<CategoryBean> categories = indexVC->dataList();
    if (selectIndex >= 0 && selectIndex < categories.size()) title = categories[selectIndex].title.value_or(QString());
  }
  categoryLabel_ = Theme::makeLabel(title, Theme::font(Theme::kBold, 18), view(), Theme::textColor(0.5));
  categoryLabel_->show();
  viewDidLayoutSubviews();
}

void AllCategoryViewController::viewDidLayoutSubviews() {
  ZTBaseViewController::viewDidLayoutSubviews();
  if (!titleButton_) return;
  layoutTitleButton(titleButton_, view());
  const int top = titleButton_->geometry().bottom() + 1 + 20;
  categoryLabel_->setGeometry(20, top, view()->width() - 40, 50);
}
