#pragma once
// The age-change screen's age-flow option: a check box, the title "age_flow" and a small
// picture on a rounded translucent panel. A tap anywhere on the row, the check box
// included, toggles it; the check box follows. Selected means the job asks for the age
// flow instead of one target age.

#include <QLabel>

#include "platform/ui/Button.h"

namespace platform {
class ImageView;
}

class AgeFlowView : public platform::Button {
  Q_OBJECT
 public:
  explicit AgeFlowView(QWidget* parent = nullptr);

  platform::Button* checkBoxImageView() const { return checkBoxImageView_; }
  QLabel* titleLabel() const { return titleLabel_; }
  platform::ImageView* gifImageView() const { return gifImageView_; }

  // The row's own touch-up-inside: flips the selection, and the check box with it.
  void onSelected();

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  void layoutContent();

  platform::Button* checkBoxImageView_;
  QLabel* titleLabel_;
  platform::ImageView* gifImageView_;
};
