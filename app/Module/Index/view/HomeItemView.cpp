/*
 * Feeds a sideways list from `dataList`, acting as both its data source and its delegate. The
 * constructor builds the list through collectionView(), so resizeEvent() can use the pointer
 * directly. Counts and cells are read from `dataList` when the list asks for them, and a tap hands
 * the chosen template to `onItemClick`.
 */
#include "Module/Index/view/HomeItemView.h"

#include "Module/Index/view/HomeImageItem.h"
#include "platform/ui/CollectionViewFlowLayout.h"

namespace {
const QString kImageItem = QStringLiteral("HomeImageItem");
}

HomeItemView::HomeItemView(QWidget* parent) : platform::CollectionViewCell(parent) { collectionView(); }

platform::CollectionView* HomeItemView::collectionView() {
  if (collectionView_) return collectionView_;
  auto* layout = new platform::CollectionViewFlowLayout;
  layout->setScrollDirection(platform::CollectionViewFlowLayout::ScrollDirection::Horizontal);
  layout->setItemSize(QSizeF(HomeImageItem::kCoverSide, HomeImageItem::kCoverSide));
  // One line of pictures: the line spacing (10 by default) is what keeps them apart.
  layout->setMinimumInteritemSpacing(kInteritemSpacing);
  collectionView_ = new platform::CollectionView(layout, contentView());
  collectionView_->registerCell<HomeImageItem>(kImageItem);
  collectionView_->setContentInset(QMarginsF(kSideInset, 0, kSideInset, 0));
  // Calls collectionView() again, which returns at once because the pointer is already set.
  scrollToStart();
  collectionView_->setAttribute(Qt::WA_TranslucentBackground);
  collectionView_->setDelegate(this);
  collectionView_->setDataSource(this);
  return collectionView_;
}

// The inset lies before the content's origin, so the resting position is -20; an offset of 0 would
// put the first picture against the left edge.
void HomeItemView::scrollToStart() { collectionView()->setContentOffset(QPointF(-kSideInset, 0)); }

int HomeItemView::numberOfItemsInSection(platform::CollectionView*, int) { return int(dataList.size()); }

platform::CollectionViewCell* HomeItemView::cellForItemAt(platform::CollectionView* collectionView,
                                                          const platform::IndexPath& indexPath) {
  platform::CollectionViewCell* cell = collectionView->dequeueReusableCell(kImageItem, indexPath);
  auto* item = qobject_cast<HomeImageItem*>(cell);
  // An index outside the current list leaves the cell's template as it was, but the cell is still
  // returned.
  if (item && indexPath.item >= 0 && indexPath.item < dataList.size()) item->setBean(dataList[indexPath.item]);
  return cell;
}

void HomeItemView::didSelectItemAt(platform::CollectionView*, const platform::IndexPath& indexPath) {
  if (indexPath.item < 0 || indexPath.item >= dataList.size()) return;
  // Copied: the closure may lead to a reload that replaces the list.
  const ArtItemBean bean = dataList[indexPath.item];
  if (onItemClick) onItemClick(bean);
}

void HomeItemView::resizeEvent(QResizeEvent* e) {
  platform::CollectionViewCell::resizeEvent(e);
  // Centres the list in the row: at the row height of 154, (154 - 124) / 2 leaves 15 points above
  // and below.
  collectionView_->setGeometry(0, qRound((height() - kListHeight) / 2), width(), int(kListHeight));
}
