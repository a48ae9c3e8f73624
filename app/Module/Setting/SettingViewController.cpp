#include "Module/Setting/SettingViewController.h"


#include "Common/Extension/UIViewControllerExtension.h"
#include "Core/Localized.h"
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
  layoutTitleButton(titleButton_, view());
}
