#pragma once
// One page of the all-categories pager: the templates of one category as a two-column grid
// of square covers. A tap on a cover hands its template to the screen.

#include <QList>

#include <functional>

#include "API/ArtItemBean.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/CollectionViewCell.h"

class CategoryPageCell : public platform::CollectionViewCell,
                         public platform::CollectionViewDataSource,
                         public platform::CollectionViewDelegateFlowLayout {
  Q_OBJECT
 public:
  static constexpr qreal kLineSpacing = 25;
  static constexpr qreal kInteritemSpacing = 16;
  static constexpr qreal kInset = 20;

  explicit CategoryPageCell(QWidget* parent = nullptr);

  std::function<void(const ArtItemBean&)> onItemClick;
  QList<ArtItemBean> dataList;
  // Made on first use.
  platform::CollectionView* collectionView();

  // A cover's side: two to a row between the insets, 16 apart.
  static qreal itemSide();

  int numberOfItemsInSection(platform::CollectionView* collectionView, int section) override;
  platform::CollectionViewCell* cellForItemAt(platform::CollectionView* collectionView,
                                              const platform::IndexPath& indexPath) override;
  std::optional<QSizeF> sizeForItemAt(platform::CollectionView* collectionView, platform::CollectionViewLayout* layout,
                                      const platform::IndexPath& indexPath) override;
  std::optional<qreal> minimumLineSpacingForSectionAt(platform::CollectionView*, platform::CollectionViewLayout*,
                                                      int) override {
    return kLineSpacing;
  }
  std::optional<qreal> minimumInteritemSpacingForSectionAt(platform::CollectionView*, platform::CollectionViewLayout*,
                                                           int) override {
    return kInteritemSpacing;
  }
  void didSelectItemAt(platform::CollectionView* collectionView, const platform::IndexPath& indexPath) override;

 protected:
  void resizeEvent(QResizeEvent* e) override;

 private:
  platform::CollectionView* collectionView_ = nullptr;
};
