#pragma once
// The strip of category names above the all-categories pager: a sideways row that shows the
// selected category as a gradient pill and keeps it scrolled to the middle. A tap selects
// the name and tells the owner; the owner selects names as its pager moves.

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

#include "API/CategoryBean.h"
#include "platform/ui/CollectionView.h"

class CategoryIndicatorView : public QWidget,
                              public platform::CollectionViewDataSource,
                              public platform::CollectionViewDelegateFlowLayout {
  Q_OBJECT
 public:
  static constexpr qreal kItemHeight = 36;
  static constexpr qreal kItemGap = 20;
  static constexpr qreal kSideInset = 20;

  explicit CategoryIndicatorView(QWidget* parent = nullptr);

  QList<CategoryBean> dataList;
  // The selected category's title, by which the owner finds it again when indexes shift.
  std::optional<QString> selectTitle;
  int selectIndex = 0;
  std::function<void(int)> onItemClick;

  // Made on first use.
  platform::CollectionView* collectionView();

  // Selects the item at `index` and scrolls it to the middle. An index outside the list
  // changes nothing; without `force`, neither does the index already selected. Forced, the
  // items are reloaded and the item re-centred even when it was selected.
  void select(int index, bool animated, bool force);

  // The item's width: its title in "Roboto-Bold" 18 and 30 of room; 30 without a title.
  static qreal itemWidth(const std::optional<QString>& title);

  // Data source and delegate of the row.
  int numberOfItemsInSection(platform::CollectionView* collectionView, int section) override;
  platform::CollectionViewCell* cellForItemAt(platform::CollectionView* collectionView,
                                              const platform::IndexPath& indexPath) override;
  std::optional<QSizeF> sizeForItemAt(platform::CollectionView* collectionView, platform::CollectionViewLayout* layout,
                                      const platform::IndexPath& indexPath) override;
  void didSelectItemAt(platform::CollectionView* collectionView, const platform::IndexPath& indexPath) override;

 protected:
  void resizeEvent(QResizeEvent* e) override;

 private:
  void layoutRow();
  platform::CollectionView* collectionView_ = nullptr;
};
