/*
 * Shows a row of dots as child image views and keeps them in step with a few stored values. Each
 * setter stores its value and has layoutDots place and style the whole row again; only a new count
 * goes through buildDots, which replaces the views first. Changes that can alter the row's size
 * also call updateGeometry, so that a surrounding layout asks sizeHint again.
 */
#include "Common/View/CustomPageContorl.h"

#include "Common/View/Theme.h"
#include "platform/ui/ImageAssets.h"
#include "platform/ui/ImageView.h"

namespace {

constexpr qreal kDotCornerRadius = 4;

}  // namespace

CustomPageContorl::CustomPageContorl(QWidget* parent)
    : QWidget(parent), curItemColor_(Theme::themeGreen()), otherItemColor_(Theme::textColor(0.3)) {
  buildDots();
}

void CustomPageContorl::buildDots() {
  // Pointers a caller took from array() before this are dangling afterwards.
  qDeleteAll(array_);
  array_.clear();
  for (int k = 0; k < count_; ++k) {
    auto* dot = new platform::ImageView(this);
    dot->setCornerRadius(kDotCornerRadius);
    // A child added to a parent that is already visible stays hidden until shown, as when the
    // count changes later.
    dot->show();
    array_.append(dot);
  }
  layoutDots();
  updateGeometry();
}

void CustomPageContorl::layoutDots() {
  // The two pictures are read once per pass: every dot but one shows the same.
  const QImage current = platform::imageNamed(QStringLiteral("guide_page_contor_1"));
  const QImage other = platform::imageNamed(QStringLiteral("guide_page_contor_2"));
  // With the default sizes and page 1 current, the widths are 8, 16 and 8, and the dots start at
  // 0, 16 and 40.
  int x = 0;
  for (int k = 0; k < array_.size(); ++k) {
    const bool isCurrent = k == currentPage_;
    const int width = isCurrent ? 2 * itemW_ : itemW_;
    platform::ImageView* dot = array_[k];
    // x = k gaps plus the widths of the dots before this one.
    dot->setGeometry(k * space_ + x, 0, width, itemH_);
    dot->setBackgroundColor(isCurrent ? curItemColor_ : otherItemColor_);
    dot->setImage(isCurrent ? current : other);
    x += width;
  }
}

void CustomPageContorl::setCurrentPage(int index) {
  currentPage_ = index;
  layoutDots();
}

void CustomPageContorl::setCount(int count) {
  count_ = std::max(0, count);
  buildDots();
}

void CustomPageContorl::setSpace(int space) {
  space_ = space;
  layoutDots();
  updateGeometry();
}

void CustomPageContorl::setItemW(int width) {
  itemW_ = width;
  layoutDots();
  updateGeometry();
}

void CustomPageContorl::setItemH(int height) {
  itemH_ = height;
  layoutDots();
  updateGeometry();
}

void CustomPageContorl::setCurItemColor(const QColor& color) {
  curItemColor_ = color;
  layoutDots();
}

void CustomPageContorl::setOtherItemColor(const QColor& color) {
  otherItemColor_ = color;
  layoutDots();
}

QSize CustomPageContorl::sizeHint() const {
  if (count_ <= 0) return QSize(0, 0);
  // The current dot counts as two widths, hence count + 1: three dots of 8 with gaps of 8 need 4 *
  // 8 + 2 * 8 = 48.
  return QSize((count_ + 1) * itemW_ + (count_ - 1) * space_, itemH_);
}
