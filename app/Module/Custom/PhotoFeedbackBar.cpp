/*
 * Lays out a question and three toggle buttons in a row and turns taps into delegate calls.
 * makeButton stamps a Tag on the button and connects it to onFeedBack, which settles the selection
 * of the group before it calls the delegate. The delegate isn't told whether a tap selected or
 * cleared its button, so it has to read that from the button.
 */
#include "Module/Custom/PhotoFeedbackBar.h"

#include "Common/View/Theme.h"
#include "Core/Localized.h"
#include "platform/ui/ImageAssets.h"

PhotoFeedbackBar::PhotoFeedbackBar(QWidget* parent) : RoundedView(Theme::textColor(0.1), 16, parent) {
  titleLabel_ = Theme::makeLabel(localized(QStringLiteral("do_you_like_photo")), Theme::font(Theme::kBold, 14),
                                 nullptr, Theme::textColor(0.7));
  titleLabel_->setWordWrap(false);
  titleLabel_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  // The question gives way before the buttons when the bar is narrow.
  titleLabel_->setMinimumWidth(1);
  titleLabel_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);

  unlikeButton_ = makeButton(unlikeTag, QStringLiteral("unlike"), QStringLiteral("unlikeSelected"));
  likeButton_ = makeButton(likeTag, QStringLiteral("like"), QStringLiteral("likeSelected"));
  favButton_ = makeButton(favTag, QStringLiteral("favorite"), QStringLiteral("favoriteSelected"));

  stackView_ = new QHBoxLayout(this);
  stackView_->setContentsMargins(15, 12, 15, 12);
  stackView_->setSpacing(15);
  // Stretch 1 here against 0 for the buttons gives the label the spare width, which pushes the
  // buttons to the right end.
  stackView_->addWidget(titleLabel_, 1, Qt::AlignVCenter);
  for (platform::Button* b : {unlikeButton_, likeButton_, favButton_}) stackView_->addWidget(b, 0, Qt::AlignVCenter);
}

platform::Button* PhotoFeedbackBar::makeButton(Tag tag, const QString& image, const QString& selectedImage) {
  auto* button = new platform::Button;
  button->setProperty("tag", int(tag));
  button->setImage(platform::imageNamed(image), platform::Button::Normal);
  button->setImage(platform::imageNamed(selectedImage), platform::Button::Selected);
  // Measured after the images are in place; the fixed size keeps the row from stretching or
  // squeezing the button.
  button->setFixedSize(button->sizeHint());
  connect(button, &QAbstractButton::clicked, this, [this, button] { onFeedBack(button); });
  return button;
}

void PhotoFeedbackBar::onFeedBack(platform::Button* tapped) {
  if (!tapped) return;
  // A tap on the selected button clears the group; a tap on another selects it alone.
  for (platform::Button* x : {unlikeButton_, likeButton_, favButton_}) {
    if (x->isSelected() && x == tapped)
      x->setSelected(false);
    else
      x->setSelected(x == tapped);
  }
  PhotoFeedbackBarDelegate* d = delegate_.get();
  if (!d) return;
  // A missing property reads as 0, the value of unlikeTag, so a button passed here must carry its
  // tag.
  switch (tapped->property("tag").toInt()) {
    case unlikeTag:
      d->onUnlike();
      break;
    case likeTag:
      d->onLike();
      break;
    case favTag:
      d->onFavorite();
      break;
    default:
      break;
  }
}
