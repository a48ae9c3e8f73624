#include "Module/History/HistoryPhotosViewController.h"

#include "Common/Extension/UIViewControllerExtension.h"
#include "Core/Localized.h"
#include "platform/ui/Button.h"

HistoryPhotosViewController::HistoryPhotosViewController(QObject* parent) : ZTBaseViewController(parent) {}
HistoryPhotosViewController::~HistoryPhotosViewController() = default;

void HistoryPhotosViewController::viewDidLoad() {
  ZTBaseViewController::viewDidLoad();
  titleButton_ = makeTitleButton(localized(QStringLiteral("history")));
  titleButton_->setParent(view());
  connect(titleButton_, &QAbstractButton::clicked, this, [this] { onBack(this); });
  titleButton_->show();
  viewDidLayoutSubviews();
}

void HistoryPhotosViewController::viewDidLayoutSubviews() {
  ZTBaseViewController::viewDidLayoutSubviews();
  if (titleButton_) layoutTitleButton(titleButton_, view());
}
