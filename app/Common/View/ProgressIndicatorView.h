#pragma once
// The row of short bars at the top of the profile questionnaire: `totalIndicators` bars,
// 32 by 5 points with rounded ends, 10 points apart, centred in the view. Bars up to
// `currentIndicatorIndex` are in the theme green, the others translucent white.

#include <QColor>
#include <QList>
#include <QWidget>

class QHBoxLayout;

class ProgressIndicatorView : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kBarWidth = 32;
  static constexpr int kBarHeight = 5;
  static constexpr int kSpacing = 10;

  explicit ProgressIndicatorView(QWidget* parent = nullptr);

  int totalIndicators() const { return totalIndicators_; }
  int currentIndicatorIndex() const { return currentIndicatorIndex_; }
  QColor normalColor() const { return normalColor_; }
  QColor selectedColor() const { return selectedColor_; }
  // Each setter builds or colours the bars again.
  void setTotalIndicators(int count);
  void setCurrentIndicatorIndex(int index);
  void setNormalColor(const QColor& color);
  void setSelectedColor(const QColor& color);

  QWidget* indicatorStackView() const { return indicatorStackView_; }
  // The bars, in order.
  const QList<QWidget*>& indicators() const { return indicators_; }
  // The colour bar `i` shows.
  QColor indicatorColor(int i) const;

  QSize sizeHint() const override;

 private:
  void setupStackView();
  void buildIndicators();
  void colorIndicators();

  QWidget* indicatorStackView_ = nullptr;
  QHBoxLayout* stackLayout_ = nullptr;
  QList<QWidget*> indicators_;
  int totalIndicators_ = 3;
  int currentIndicatorIndex_ = 0;
  QColor normalColor_;
  QColor selectedColor_;
};
