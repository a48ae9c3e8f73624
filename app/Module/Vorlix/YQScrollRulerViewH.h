#pragma once
// A horizontal ruler: a strip of tick groups scrolled under a fixed centre mark, turning
// the scroll offset into a value in fixed steps (12 points a step) and reporting it to a
// delegate while it moves. A drag let go between ticks settles on the nearer one.
//
// The strip is a head as wide as half the ruler, `stepNum` cells of `betweenNum` steps
// each and a closing cell of half the ruler's width, so the centre mark stands over the
// first tick at offset 0 and over the last at the end of the scrollable range.

#include <QColor>
#include <QFont>
#include <QRectF>
#include <QString>
#include <QWidget>

#include "platform/ui/CollectionView.h"
#include "platform/ui/CollectionViewFlowLayout.h"
#include "platform/ui/WeakDelegate.h"

class YQScrollRulerDelegate : public platform::DelegateTarget {
 public:
  virtual void rulerValueChanged(double value) = 0;
};

// One ruler cell's tick group: a long tick and, each step after it, a short one.
class YQRulerView : public QWidget {
  Q_OBJECT
 public:
  YQRulerView(const QColor& strokeColor, int betweenNumber, const QRectF& frame, QWidget* parent = nullptr);

  double minValue = 0;
  double maxValue = 0;
  double step = 0;
  double startNum = 0;
  QString unit;
  int betweenNumber = 1;
  QColor strokeColor;

  // The ticks, in the view's coordinates: the long one first.
  QList<QRectF> tickRects() const;

 protected:
  void paintEvent(QPaintEvent* e) override;
};

// The closing tick at the end of the scale.
class YQFooterRulerView2 : public QWidget {
  Q_OBJECT
 public:
  YQFooterRulerView2(const QColor& strokeColor, const QRectF& frame, QWidget* parent = nullptr);

  int footerMaxValue = 0;
  QString footerUnit;
  QColor strokeColor;

  QRectF tickRect() const;

 protected:
  void paintEvent(QPaintEvent* e) override;
};

class YQScrollRulerViewH : public QWidget,
                           public platform::CollectionViewDataSource,
                           public platform::CollectionViewDelegateFlowLayout {
  Q_OBJECT
 public:
  // Points between two ticks.
  static constexpr qreal kTickSpacing = 12;
  // Tick width and value-label height, the same for every ruler.
  static constexpr qreal kRulerLineWidth = 1;
  static constexpr qreal kRulerLabelHeight = 0;
  // Cells find their tick views again by these tags.
  static constexpr int kFooterTag = 1001;
  static constexpr int kRulerTag = 1002;

  // `betweenNum` must be at least 1 and the range finite.
  YQScrollRulerViewH(const QColor& strokeColor, const QColor& indicatorColor, int betweenNum, int step,
                     const QString& unit, const QString& endNumText, const QRectF& frame, double minValue,
                     double maxValue, qreal labelFontSize, double endNumber, const QColor& endNumTextColor,
                     bool showLabel, QWidget* parent = nullptr);

  platform::CollectionView* lazyCollectionView() const { return collectionView_; }
  int betweenNum() const { return betweenNum_; }
  int stepNum() const { return stepNum_; }
  double maxValue() const { return maxValue_; }
  double minValue() const { return minValue_; }
  double step() const { return step_; }
  QString unit() const { return unit_; }
  double endNumber() const { return endNumber_; }
  QString endNumText() const { return endNumText_; }
  QColor endNumTextColor() const { return endNumTextColor_; }
  QColor strokeColor() const { return strokeColor_; }

  YQScrollRulerDelegate* delegate() const { return delegate_.get(); }
  void setDelegate(YQScrollRulerDelegate* d) { delegate_ = d; }

  // Moves the strip to the index'th step (its whole part), animated or not.
  void scrollTo(double index, bool animated);

  // The value the offset stands for: whole steps, a remainder above 5 points rounding up.
  double valueForOffset(qreal offsetX) const;
  // The offset of the tick the strip settles on when let go at `offsetX`.
  qreal settledOffset(qreal offsetX) const;

  // Shared by every ruler; each new ruler overwrites them.
  static QFont rulerLabelFont();
  static bool rulerShowLabel();
  static qreal rulerHeight();

  // Data source and flow delegate of the strip.
  int numberOfItemsInSection(platform::CollectionView*, int section) override;
  platform::CollectionViewCell* cellForItemAt(platform::CollectionView* cv, const platform::IndexPath& ip) override;
  std::optional<QSizeF> sizeForItemAt(platform::CollectionView*, platform::CollectionViewLayout*,
                                      const platform::IndexPath& ip) override;
  // Scroll reports.
  void scrollViewDidScroll(platform::ScrollView* scrollView) override;
  void scrollViewDidEndDragging(platform::ScrollView* scrollView, bool willDecelerate) override;
  void scrollViewDidEndDecelerating(platform::ScrollView* scrollView) override;
  void scrollViewDidEndScrollingAnimation(platform::ScrollView* scrollView) override;

 private:
  void report(double value);
  void settle(platform::ScrollView* scrollView);

  platform::CollectionView* collectionView_ = nullptr;
  int betweenNum_;
  int stepNum_;
  double maxValue_;
  double minValue_;
  double step_;
  QString unit_;
  double endNumber_;
  QString endNumText_;
  QColor endNumTextColor_;
  QColor strokeColor_;
  platform::WeakDelegate<YQScrollRulerDelegate> delegate_;
};
