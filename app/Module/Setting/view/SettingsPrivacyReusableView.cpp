/*
 * Lines up three text buttons in a row and keeps that row centred near the bottom of the view. The
 * inner layout spaces the buttons, while resizeEvent() places their container by its size hint. No
 * actions are connected here; the accessors let the owner do that.
 */
#include "Module/Setting/view/SettingsPrivacyReusableView.h"

#include <QHBoxLayout>

#include "Common/View/Theme.h"
#include "Core/Localized.h"
#include "Core/UtilsText.h"
#include "platform/ui/Button.h"

namespace {

platform::Button* makeFooterButton(const QString& title, QWidget* parent) {
  auto* button = new platform::Button(parent);
  button->setTitle(title);
  button->setTitleColor(Theme::textColor(0.5));
  button->setTitleFont(Theme::font(Theme::kRegular, 14));
  button->setCursor(Qt::PointingHandCursor);
  return button;
}

}  // namespace

SettingsPrivacyReusableView::SettingsPrivacyReusableView(QWidget* parent) : platform::CollectionReusableView(parent) {
  stackView_ = new QWidget(this);
  auto* row = new QHBoxLayout(stackView_);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(kSpacing);
  termsButton_ = makeFooterButton(localized(QStringLiteral("terms")), stackView_);
  privacyButton_ = makeFooterButton(localized(QStringLiteral("privacy")), stackView_);
  versionButton_ = makeFooterButton(appVersionText(), stackView_);
  // Replaces the pointing hand set by makeFooterButton(), so the version doesn't look like a link.
  versionButton_->setCursor(Qt::ArrowCursor);
  for (platform::Button* b : {termsButton_, privacyButton_, versionButton_}) row->addWidget(b);
}

void SettingsPrivacyReusableView::resizeEvent(QResizeEvent* e) {
  platform::CollectionReusableView::resizeEvent(e);
  const QSize size = stackView_->sizeHint();
  // A row 255 by 20 in a view 375 by 60 lands at x 60 and y 20.
  stackView_->setGeometry((width() - size.width()) / 2, height() - kBottom - size.height(), size.width(),
                          size.height());
}
