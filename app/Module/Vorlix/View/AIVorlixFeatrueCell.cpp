/*
 * Gives the shared card its look for a tool that can be opened: badge, name and a button-shaped
 * hint. The constructor sets what is the same for every tool, configure() hands the changing part
 * to the base class, and layoutColumn() places the pieces inside the card.
 */
#include "Module/Vorlix/View/AIVorlixFeatrueCell.h"

#include "Common/Extension/RoundedView.h"
#include "Common/Extension/UIButtonExtension.h"
#include "Common/View/Theme.h"
#include "Core/Localized.h"
#include "Module/Vorlix/View/OutlineButton.h"
#include "platform/ui/ImageAssets.h"

namespace {
constexpr int kMargin = 20;
constexpr QSize kTryNowSize(109, 32);
}  // namespace

AIVorlixFeatrueCell::AIVorlixFeatrueCell(QWidget* parent) : VorlixCardCell(VideoSide::Trailing, parent) {
  hotLabel()->setInsets(2, 4, 1, 4);
  hotLabel()->setFont(Theme::font(Theme::kBlack, 11));
  setLabelTextColor(hotLabel(), Theme::textOnThemeColor());
  hotLabel()->setFillColor(Theme::hotBadgeBackground());
  hotLabel()->setCornerRadius(8);
  hotLabel()->setText(localized(QStringLiteral("hot")));

  titleLabel()->setFont(Theme::font(Theme::kBold, 21));
  setLabelTextColor(titleLabel(), Theme::textColor());
  titleLabel()->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);

  // A child of the card's background, so layoutColumn() places it in card coordinates.
  tryNowButton_ = new OutlineButton(cardBgView());
  tryNowButton_->setObjectName(QStringLiteral("tryNowButton"));
  // Half of the hint's height of 32, which makes its ends full semicircles.
  tryNowButton_->setCornerRadius(16);
  tryNowButton_->setBorder(Theme::textColor(), 1);
  tryNowButton_->setImage(platform::imageNamed(QStringLiteral("greenArrow")));
  tryNowButton_->setTitle(localized(QStringLiteral("try_now")));
  tryNowButton_->setTitleColor(Theme::textColor());
  tryNowButton_->setTitleFont(Theme::font(Theme::kMedium, 12));
  tryNowButton_->setAdjustsImageWhenHighlighted(false);
  // A hint, not a control: the tap goes to the card, which selects the row.
  tryNowButton_->setAttribute(Qt::WA_TransparentForMouseEvents);
  // Keeps the hint out of keyboard focus too, in line with its taking no mouse events.
  tryNowButton_->setFocusPolicy(Qt::NoFocus);
}

void AIVorlixFeatrueCell::configure(const VorlixTool& tool) { showTool(tool); }

// The badge hangs from the top and the hint stands on the bottom, so a taller card gives its extra
// height to the name. In a card 160 high the hint starts at 160 - 18 - 32 = 110; with a badge 17
// high the name gets the space from 42 to 100.
void AIVorlixFeatrueCell::layoutColumn(const QRect& card) {
  const QSize badge = hotLabel()->sizeHint();
  hotLabel()->setGeometry(kMargin, kMargin, badge.width(), badge.height());
  // Only the horizontal extent of this rectangle is used; the vertical limits come from the badge
  // and the hint.
  const QRect column = columnRect(card.width());
  const int buttonTop = card.height() - 18 - kTryNowSize.height();
  tryNowButton_->setGeometry(QRect(QPoint(kMargin, buttonTop), kTryNowSize));
  // The name takes the room between the badge and the hint, centred in it.
  const int titleTop = kMargin + badge.height() + 5;
  placeTitle(column.x(), column.width(), titleTop, buttonTop - 10);
  UIButton::layoutImageTitle(tryNowButton_, ButtonImagePosition::right, 25);
}
