#include "Module/Vorlix/AIVorlixViewController.h"

#include <QLabel>

#include "Common/Extension/UIButtonExtension.h"
#include "Common/View/Theme.h"
#include "Core/Localized.h"
#include "Core/UtilsStore.h"
#include "Module/Vorlix/AIAgeChangerViewController.h"
#include "platform/ui/Button.h"
#include "platform/ui/NavigationController.h"

void AIVorlixViewController::viewDidLoad() {
  ZTBaseViewController::viewDidLoad();
  titleLabel_ = Theme::makeLabel(localized(QStringLiteral("ai_vorlix")), Theme::font(Theme::kBlack, 28), view());
  titleLabel_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  titleLabel_->show();
  ageChangerButton_ = makeTextButton(localized(QStringLiteral("ai_age_changer")), Theme::font(Theme::kBold, 20),
                                     Theme::textColor());
  ageChangerButton_->setParent(view());
  ageChangerButton_->setMinimumHeight(48);
  connect(ageChangerButton_, &QAbstractButton::clicked, this, [this] { openAgeChanger(); });
  ageChangerButton_->show();
  viewDidLayoutSubviews();
}

void AIVorlixViewController::viewDidLayoutSubviews() {
  ZTBaseViewController::viewDidLayoutSubviews();
  if (!titleLabel_) return;
  const int width = view()->width();
  titleLabel_->setGeometry(20, int(UtilsStore::statusBarHeight()), width - 40, 44);
  ageChangerButton_->setGeometry(20, view()->height() / 2 - 24, width - 40, 48);
}

void AIVorlixViewController::openAgeChanger() {
  // The page lives inside the main screen, whose stack it pushes on.
  if (platform::NavigationController* nav = navigationController())
    nav->pushViewController(new AIAgeChangerViewController, true);
}
