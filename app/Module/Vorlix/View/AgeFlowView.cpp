/*
 * A tap on the row flips its selected state and hands the new state to the check box, so the two
 * agree as long as changes go through `onSelected`. The children let mouse events through, which
 * leaves the row as the one place that handles them. `layoutContent` runs at construction and
 * after each resize, fixing the box to the left edge and the picture to the right and giving the
 * title what is left.
 */
#include "Module/Vorlix/View/AgeFlowView.h"

#include <QPainter>

#include "Common/View/Theme.h"
#include "Core/Localized.h"
#include "platform/ui/ImageAssets.h"
#include "platform/ui/ImageView.h"

namespace {
constexpr int kInset = 15;
constexpr int kVerticalInset = 16;
constexpr qreal kCornerRadius = 16;
}  // namespace

AgeFlowView::AgeFlowView(QWidget* parent)
    : platform::Button(parent),
      checkBoxImageView_(new platform::Button(this)),
      titleLabel_(Theme::makeLabel(localized(QStringLiteral("age_flow")), Theme::font(Theme::kBold, 18), this)),
      gifImageView_(new platform::ImageView(platform::imageNamed(QStringLiteral("gifIcon")), this)) {
  checkBoxImageView_->setImage(platform::imageNamed(QStringLiteral("checkBoxNormal")), platform::Button::Normal);
  checkBoxImageView_->setImage(platform::imageNamed(QStringLiteral("checkBoxSelected")), platform::Button::Selected);
  // Touches on the check box reach the row, so it toggles once wherever the row is tapped.
  checkBoxImageView_->setAttribute(Qt::WA_TransparentForMouseEvents);
  titleLabel_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  titleLabel_->setWordWrap(false);
  titleLabel_->setAttribute(Qt::WA_TransparentForMouseEvents);
  gifImageView_->setAttribute(Qt::WA_TransparentForMouseEvents);
  connect(this, &QAbstractButton::clicked, this, &AgeFlowView::onSelected);
  layoutContent();
}

void AgeFlowView::onSelected() {
  // The row's own state is the source and the box is copied from it, so this line must come first;
  // the other way round the box would show the state before the tap.
  setSelected(!isSelected());
  checkBoxImageView_->setSelected(isSelected());
}

QSize AgeFlowView::sizeHint() const {
  const QSize box = checkBoxImageView_->sizeHint();
  const QSize title = titleLabel_->sizeHint();
  const QSize gif = gifImageView_->sizeHint();
  // Only the check box brings a vertical margin: a box 24 high asks for 24 + 2 * 16 = 56, and a
  // title or picture taller than that sets the height by itself.
  const int height = std::max({box.height() + 2 * kVerticalInset, title.height(), gif.height()});
  return {kInset + box.width() + kInset + title.width() + kInset + gif.width() + kInset, height};
}

void AgeFlowView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(Theme::textColor(0.1));
  p.drawRoundedRect(QRectF(rect()), kCornerRadius, kCornerRadius);
}

void AgeFlowView::resizeEvent(QResizeEvent* e) {
  platform::Button::resizeEvent(e);
  layoutContent();
}

void AgeFlowView::layoutContent() {
  const QSize box = checkBoxImageView_->sizeHint();
  const int mid = height() / 2;
  checkBoxImageView_->setGeometry(kInset, mid - box.height() / 2, box.width(), box.height());
  const QSize gif = gifImageView_->sizeHint();
  gifImageView_->setGeometry(width() - kInset - gif.width(), mid - gif.height() / 2, gif.width(), gif.height());
  // `QRect::right()` is the last column inside the rectangle, hence the + 1: a box 24 wide at x 15
  // has `right()` 38, so the title starts at 54.
  const int titleX = checkBoxImageView_->geometry().right() + 1 + kInset;
  const int titleHeight = titleLabel_->sizeHint().height();
  // In a narrow row the title shrinks, down to a width of 0, while the box and the picture keep
  // their size.
  titleLabel_->setGeometry(titleX, mid - titleHeight / 2, std::max(0, gifImageView_->x() - kInset - titleX),
                           titleHeight);
}
