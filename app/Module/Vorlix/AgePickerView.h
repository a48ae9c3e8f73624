#pragma once
// The target-age control of the age change: a rounded panel with a ruler of ages 5 to 105
// in steps of 5 under a fixed centre mark, the captions "5" and "100" at its ends, and a
// pill with minus, the chosen age and plus. The ruler's reports set the age; the buttons
// only move the ruler, one step at a time.

#include <QLabel>
#include <QWidget>

#include "Module/Vorlix/YQScrollRulerViewH.h"
#include "platform/ui/Button.h"

class RoundedView;

class AgePickerView : public QWidget, public YQScrollRulerDelegate {
  Q_OBJECT
 public:
  // The panel's height when its owner gives it the height its parts ask for.
  static constexpr int kPreferredHeight = 153;

  explicit AgePickerView(QWidget* parent = nullptr);

  int currentAge() const { return currentAge_; }

  YQScrollRulerViewH* rulerView() const { return rulerView_; }
  QWidget* leftLineView() const { return leftLineView_; }
  QWidget* rightLineView() const { return rightLineView_; }
  QLabel* minLabel() const { return minLabel_; }
  QLabel* maxLabel() const { return maxLabel_; }
  QWidget* countBgView() const;
  QLabel* ageLabel() const { return ageLabel_; }
  platform::Button* subButton() const { return subButton_; }
  platform::Button* addButton() const { return addButton_; }

  // One step of 5 years down or up, through the ruler.
  void onSubtration();
  void onAdd();

  void rulerValueChanged(double value) override;

 protected:
  void resizeEvent(QResizeEvent* e) override;
  void paintEvent(QPaintEvent* e) override;

 private:
  void updateButtons();
  void placeAgeLabel();

  int currentAge_ = 65;
  YQScrollRulerViewH* rulerView_ = nullptr;
  QWidget* leftLineView_ = nullptr;
  QWidget* rightLineView_ = nullptr;
  QLabel* minLabel_ = nullptr;
  QLabel* maxLabel_ = nullptr;
  RoundedView* countBgView_ = nullptr;
  QLabel* ageLabel_ = nullptr;
  platform::Button* subButton_ = nullptr;
  platform::Button* addButton_ = nullptr;
};
