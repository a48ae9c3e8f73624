/*
 * Draws one name of the strip in layers: the chip painted by the cell itself, the gradient pill
 * above it and the title on top. applySelection switches the pill and the title colour, and
 * resizeEvent refits everything, so a cell may be sized before or after its look is chosen.
 */
#include "Module/AllCategory/View/CategoryIndicatorItemView.h"

#include <QPainter>

#include "Common/Extension/GradientLayerView.h"
#include "Common/Extension/UIViewExtension.h"
#include "Common/View/Theme.h"
#include "Core/UtilsStore.h"

CategoryIndicatorItemView::CategoryIndicatorItemView(QWidget* parent)
    : platform::CollectionViewCell(parent), cornerRadius_(kHeight / 2) {
  // The pill lies behind the title, over the chip.
  selectView_ = new QWidget(contentView());
  // The pill and the title cover the cell; they let taps fall through so that the cell still gets
  // them.
  selectView_->setAttribute(Qt::WA_TransparentForMouseEvents);
  gradientLayer();
  tv_ = Theme::makeLabel(QString(), Theme::font(Theme::kBold, 18), contentView(), Theme::textColor(0.5));
  tv_->setAttribute(Qt::WA_TransparentForMouseEvents);
  tv_->raise();
  applySelection(false);
}

GradientLayerView* CategoryIndicatorItemView::gradientLayer() {
  if (!gradientLayer_) {
    gradientLayer_ = new GradientLayerView(selectView_);
    gradientLayer_->colors = UtilsStore::themeGradientColors();
    gradientLayer_->locations = QList<qreal>{0, 1};
    gradientLayer_->startPoint = QPointF(0, 0.5);
    gradientLayer_->endPoint = QPointF(1, 0.5);
    gradientLayer_->cornerRadius = cornerRadius_;
    gradientLayer_->lower();
  }
  return gradientLayer_;
}

void CategoryIndicatorItemView::applySelection(bool selected) {
  // Cells are reused, so both looks are set in full here: a cell that was selected before must
  // lose its pill and its title colour.
  gradientLayer()->setGeometry(0, 0, width(), height());
  QPalette palette = tv_->palette();
  palette.setColor(QPalette::WindowText, selected ? Theme::textOnThemeColor() : Theme::textColor(0.5));
  tv_->setPalette(palette);
  selectView_->setVisible(selected);
  if (selected)
    UIView::setGradientBorder(selectView_, UtilsStore::fadeWhiteColors(), std::nullopt, QRectF(0, 0, width(), height()),
                      std::nullopt, 1, 18, QPointF(0, 0.5), QPointF(1, 0.5));
}

void CategoryIndicatorItemView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(Theme::slotBackground());
  p.drawRoundedRect(QRectF(rect()), cornerRadius_, cornerRadius_);
}

void CategoryIndicatorItemView::resizeEvent(QResizeEvent* e) {
  platform::CollectionViewCell::resizeEvent(e);
  selectView_->setGeometry(rect());
  tv_->setGeometry(rect());
  gradientLayer()->setGeometry(0, 0, width(), height());
  // The rim is drawn for a fixed rectangle and has to be made again at each new size. isHidden
  // asks for the pill's own flag, so this also works while the strip around it is not on screen
  // yet.
  if (!selectView_->isHidden())
    UIView::setGradientBorder(selectView_, UtilsStore::fadeWhiteColors(), std::nullopt, QRectF(0, 0, width(), height()),
                      std::nullopt, 1, 18, QPointF(0, 0.5), QPointF(1, 0.5));
}
