/*
 * Draws a tab item as an icon over a caption by placing two child widgets by hand; the button
 * itself paints nothing. Both pictures are kept, and the selected flag decides which one the icon
 * view is given, so the setters may come in any order. The geometry is worked out again on each
 * resize and each change of text.
 */
#include "Common/View/TabBarItemButton.h"

#include <QPalette>

#include <algorithm>

#include "Common/View/Theme.h"
#include "platform/ui/ImageView.h"

namespace {
constexpr int kIcon = 32;
constexpr int kCaptionGap = 4;
}  // namespace

TabBarItemButton::TabBarItemButton(QWidget* parent)
    : QAbstractButton(parent), imageView_(new platform::ImageView(this)), titleLabel_(new GradientLabel(this)) {
  // The item takes every touch; its parts only draw.
  imageView_->setAttribute(Qt::WA_TransparentForMouseEvents);
  titleLabel_->setAttribute(Qt::WA_TransparentForMouseEvents);
  titleLabel_->setFont(Theme::font(Theme::kBold, 12));
  QPalette palette = titleLabel_->palette();
  palette.setColor(QPalette::WindowText, Theme::textColor(0.5));
  titleLabel_->setPalette(palette);
  titleLabel_->setAlignment(Qt::AlignCenter);
  titleLabel_->setGradientColors(Theme::themeGradient());
  setSelected(false);
}

void TabBarItemButton::setImage(const QImage& image) {
  image_ = image;
  // While the item is selected the picture is only stored; setSelected(false) hands it to the icon
  // view later.
  if (!selected_) imageView_->setImage(image_);
}

void TabBarItemButton::setSelectedImage(const QImage& image) {
  selectedImage_ = image;
  if (selected_) imageView_->setImage(selectedImage_);
}

void TabBarItemButton::setText(const std::optional<QString>& text) {
  text_ = text;
  titleLabel_->setText(text.value_or(QString()));
  updateGeometry();
  // A new text need not change the item's size, and then no resize event would come to place the
  // caption again.
  layoutContent();
}

void TabBarItemButton::setSelected(bool selected) {
  selected_ = selected;
  // Two equal stops make the gradient a plain colour, so the unselected caption needs no other way
  // of drawing.
  titleLabel_->setGradientColors(selected ? Theme::themeGradient()
                                          : QList<QColor>{Theme::textColor(0.5), Theme::textColor(0.5)});
  titleLabel_->update();
  imageView_->setImage(selected ? selectedImage_ : image_);
}

QSize TabBarItemButton::sizeHint() const {
  const QSize caption = titleLabel_->sizeHint();
  return QSize(std::max(kIcon, caption.width()), kIcon + kCaptionGap + caption.height());
}

void TabBarItemButton::resizeEvent(QResizeEvent* e) {
  QAbstractButton::resizeEvent(e);
  layoutContent();
}

void TabBarItemButton::layoutContent() {
  imageView_->setGeometry((width() - kIcon) / 2, 0, kIcon, kIcon);
  // Centred under the icon, never starting before the item's leading edge.
  const QSize caption = titleLabel_->sizeHint();
  // In an item 80 wide, a caption of 30 starts at (80 - 30) / 2 = 25; one of 100 is cut to 80 and
  // starts at 0.
  const int w = std::min(caption.width(), width());
  titleLabel_->setGeometry((width() - w) / 2, kIcon + kCaptionGap, w, std::max(0, height() - kIcon - kCaptionGap));
}
