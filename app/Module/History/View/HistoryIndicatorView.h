#pragma once
// The strip of page titles above the history pager: one pill per title, the selected one
// lit with the gradient title on a faint white pill. A tap selects a title and tells the
// owner, which pages; the owner moves the selection after a swipe.

#include <QColor>
#include <QFont>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

#include "platform/ui/CollectionView.h"

class GradientLabel;

class HistoryIndicatorItemView : public platform::CollectionViewCell {
  Q_OBJECT
 public:
  explicit HistoryIndicatorItemView(QWidget* parent = nullptr);

  const QList<QColor> selectedColors;
  const QList<QColor> normalColors;
  const QFont selectedFont;
  const QFont normalFont;

  GradientLabel* tv() const { return tv_; }
  QWidget* selectView() const { return selectView_; }
  // The pill behind the title: clear, or white at 10 % when selected.
  QColor contentBackground() const { return background_; }

  void applySelected(bool selected);

 protected:
  void paintEvent(QPaintEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  GradientLabel* tv_;
  QWidget* selectView_;
  QColor background_;
};

class HistoryIndicatorView : public QWidget,
                             public platform::CollectionViewDataSource,
                             public platform::CollectionViewDelegateFlowLayout {
  Q_OBJECT
 public:
  static constexpr int kItemHeight = 40;

  explicit HistoryIndicatorView(QWidget* parent = nullptr);

  QList<QString> dataList;
  std::optional<QString> selectTitle;
  int selectIndex = 0;
  std::function<void(int)> onItemClick = [](int) {};

  platform::CollectionView* collectionView() const { return collectionView_; }

  // Selects title `index` and centres it. Unforced, an index out of range or the one
  // already selected changes nothing; a forced index must be in range.
  void select(int index, bool animated, bool force);
  // The strip's width for a title: its width in "Roboto-Medium" 20 plus 40.
  static qreal itemWidth(const QString& title);
  // How often the strip has been reloaded.
  int reloadCount() const { return reloads_; }
  // Reloads the strip from `dataList`.
  void reloadData();

  // Data source and delegate.
  int numberOfItemsInSection(platform::CollectionView*, int) override;
  platform::CollectionViewCell* cellForItemAt(platform::CollectionView* cv, const platform::IndexPath& ip) override;
  void didSelectItemAt(platform::CollectionView*, const platform::IndexPath& ip) override;
  std::optional<QSizeF> sizeForItemAt(platform::CollectionView*, platform::CollectionViewLayout*,
                                      const platform::IndexPath& ip) override;

 protected:
  void resizeEvent(QResizeEvent* e) override;

 private:
  platform::CollectionView* collectionView_;
  int reloads_ = 0;
};
