#pragma once
// One name of the category strip: the title on a faint rounded chip; the selected one on a
// left-to-right pill of the theme gradient with a fading white rim, its title in black.

#include <QLabel>
#include <QWidget>

#include "platform/ui/CollectionViewCell.h"

class GradientLayerView;

class CategoryIndicatorItemView : public platform::CollectionViewCell {
  Q_OBJECT
 public:
  static constexpr qreal kHeight = 36;

  explicit CategoryIndicatorItemView(QWidget* parent = nullptr);

  QLabel* tv() const { return tv_; }
  QWidget* selectView() const { return selectView_; }
  // Made on first use.
  GradientLayerView* gradientLayer();

  // The selected look (the pill shown, a black title, the rim drawn again) or the plain one.
  void applySelection(bool selected);
  bool isShowingSelection() const { return !selectView_->isHidden(); }

 protected:
  void paintEvent(QPaintEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  QLabel* tv_;
  QWidget* selectView_;
  GradientLayerView* gradientLayer_ = nullptr;
  qreal cornerRadius_;
};
