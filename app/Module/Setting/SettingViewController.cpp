#include "Module/Setting/SettingViewController.h"

#include <algorithm>

#include "Common/Extension/UIViewControllerExtension.h"
#include "Core/Localized.h"
#include "Core/UtilsStore.h"
#include "platform/ui/Button.h"

void SettingViewController::viewDidLoad() {
  ZTBaseViewController::viewDidLoad();
  titleButton_ = makeTitleButton(localized(QStringLiteral("settings")));
  titleButton_->setParent(view());
  connect(titleButton_, &QAbstractButton::clicked, this, [this] { onBack(this); });
  titleButton_->show();
  viewDidLayoutSubviews();
}

void SettingViewController::viewDidLayoutSubviews() {
  ZTBaseViewController::viewDidLayoutSubviews();
  if (!titleButton_) return;
  const int w = view()->width();
  titleButton_->setGeometry(20, int(UtilsStore::statusBarHeight()),
                            std::min(titleButton_->sizeHint().width(), std::max(0, w - 40)), 44);
}
