#include "Module/Index/view/HomeSectionHeaderView.h"

#include <QFontMetrics>

#include <cmath>

#include "Common/Extension/UIButtonExtension.h"
#include "Common/View/Theme.h"
#include "Core/Localized.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageAssets.h"
#include "platform/ui/TextLabel.h"

namespace {
constexpr int kTitleLeading = 25;
constexpr int kAllTrailing = 20;
constexpr qreal kAllSpacing = 15;
}  // namespace

HomeSectionHeaderView::HomeSectionHeaderView(QWidget* parent)
    : platform::CollectionReusableView(parent),
      tvTitle_(new platform::TextLabel(this)),
      btAll_(makeTextButton(localized(QStringLiteral("all")), Theme::font(Theme::kBold, 14), Theme::textColor(0.5))) {
  tvTitle_->setFont(Theme::font(Theme::kBold, 18));
  tvTitle_->setTextColor(Theme::textColor(0.5));
  tvTitle_->setNumberOfLines(0);
  btAll_->setParent(this);
  btAll_->setImage(platform::imageNamed(QStringLiteral("indicatorGray")));
  UIButton::layoutImageTitle(btAll_, ButtonImagePosition::right, kAllSpacing);
}

void HomeSectionHeaderView::setTitle(const QString& title) {
  tvTitle_->setText(title);
  layoutSubviews();
}

void HomeSectionHeaderView::resizeEvent(QResizeEvent* e) {
  platform::CollectionReusableView::resizeEvent(e);
  layoutSubviews();
}

void HomeSectionHeaderView::layoutSubviews() {
  // The insets move the title and the chevron apart by the spacing; the button is made as
  // much wider so that neither is cut off.
  const QSize all = btAll_->sizeHint() + QSize(int(std::ceil(kAllSpacing)), 0);
  const int allLeft = width() - kAllTrailing - all.width();
  const int titleWidth = std::max(0, allLeft - kTitleLeading);
  // An empty title keeps one line's height, so the button stays where a title would be.
  const int titleHeight = std::max(int(std::ceil(tvTitle_->sizeThatFits(titleWidth).height())),
                                   QFontMetrics(tvTitle_->font()).height());
  // The title stands on the header's bottom, the button centred on it.
  tvTitle_->setGeometry(kTitleLeading, height() - titleHeight, titleWidth, titleHeight);
  const int centre = height() - titleHeight / 2;
  btAll_->setGeometry(allLeft, centre - all.height() / 2, all.width(), all.height());
}
