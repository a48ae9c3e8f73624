/*
 * Shows a list of templates as a vertical grid inside a pager cell, being its own data source and
 * delegate. The grid asks for the count, the cells and their size, and these answers come straight
 * from dataList, so a new list needs a reload of the grid before it shows. A tap goes the other
 * way, from the grid through didSelectItemAt() to onItemClick.
 */
#include "Module/AllCategory/View/CategoryPageCell.h"

#include "Core/UtilsStore.h"
#include "Module/AllCategory/View/CategoryItemCell.h"
#include "platform/ui/CollectionViewFlowLayout.h"

namespace {
const QString kItemIdentifier = QStringLiteral("CategoryItemCell");
}

// The grid is made at once, so it exists before the first resize.
CategoryPageCell::CategoryPageCell(QWidget* parent) : platform::CollectionViewCell(parent) { collectionView(); }

platform::CollectionView* CategoryPageCell::collectionView() {
  if (!collectionView_) {
    auto* layout = new platform::CollectionViewFlowLayout;
    layout->setScrollDirection(platform::CollectionViewFlowLayout::ScrollDirection::Vertical);
    layout->setMinimumLineSpacing(kLineSpacing);
    layout->setMinimumInteritemSpacing(kInteritemSpacing);
    collectionView_ = new platform::CollectionView(layout, contentView());
    collectionView_->setContentInset(QMarginsF(kInset, kInset, kInset, kInset));
    collectionView_->registerCell<CategoryItemCell>(kItemIdentifier);
    collectionView_->setDataSource(this);
    collectionView_->setDelegate(this);
  }
  return collectionView_;
}

// On a screen 390 wide this is (390 - 40 - 16) / 2 = 167; two covers, the gap and both insets then
// fill the 390 exactly.
qreal CategoryPageCell::itemSide() { return (screenWidth() - 2 * kInset - kInteritemSpacing) / 2; }

void CategoryPageCell::resizeEvent(QResizeEvent* e) {
  platform::CollectionViewCell::resizeEvent(e);
  collectionView()->setGeometry(rect());
}

int CategoryPageCell::numberOfItemsInSection(platform::CollectionView*, int) { return int(dataList.size()); }

platform::CollectionViewCell* CategoryPageCell::cellForItemAt(platform::CollectionView* collectionView,
                                                              const platform::IndexPath& indexPath) {
  auto* cell = collectionView->dequeueReusableCell<CategoryItemCell>(kItemIdentifier, indexPath);
  // An index past the end of the list still has to return a cell, which is then left as it was
  // dequeued.
  if (indexPath.item < dataList.size()) cell->configure(dataList[indexPath.item], itemSide());
  return cell;
}

std::optional<QSizeF> CategoryPageCell::sizeForItemAt(platform::CollectionView*, platform::CollectionViewLayout*,
                                                      const platform::IndexPath&) {
  return QSizeF(itemSide(), itemSide());
}

void CategoryPageCell::didSelectItemAt(platform::CollectionView*, const platform::IndexPath& indexPath) {
  // The index is checked against the list as it is now, which may be shorter than when the grid
  // last loaded.
  if (indexPath.item < 0 || indexPath.item >= dataList.size() || !onItemClick) return;
  // Copied: the handler may push a screen that changes the catalogue under this page.
  const ArtItemBean bean = dataList[indexPath.item];
  onItemClick(bean);
}
