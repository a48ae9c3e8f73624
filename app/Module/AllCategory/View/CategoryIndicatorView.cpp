/*
 * Runs the row of category names and keeps one of them selected and centred. The owner fills
 * dataList and then calls select, which stores index and title, reloads the row so that the cells
 * take their new look, and scrolls. A tap takes the same path through didSelectItemAt before
 * onItemClick hears of it. A replaced dataList needs a forced select, or index and title may no
 * longer belong together.
 */
#include "Module/AllCategory/View/CategoryIndicatorView.h"

#include <QFontMetricsF>
#include <QResizeEvent>

#include "Common/View/Theme.h"
#include "Module/AllCategory/View/CategoryIndicatorItemView.h"
#include "platform/foundation/Bound.h"
#include "platform/ui/CollectionViewFlowLayout.h"
#include "platform/ui/TextLabel.h"

namespace {
const QString kItemIdentifier = QStringLiteral("CategoryIndicatorItemView");
}

CategoryIndicatorView::CategoryIndicatorView(QWidget* parent) : QWidget(parent) { collectionView(); }

platform::CollectionView* CategoryIndicatorView::collectionView() {
  if (!collectionView_) {
    auto* layout = new platform::CollectionViewFlowLayout;
    layout->setScrollDirection(platform::CollectionViewFlowLayout::ScrollDirection::Horizontal);
    layout->setMinimumLineSpacing(kItemGap);
    collectionView_ = new platform::CollectionView(layout, this);
    collectionView_->setContentInset(QMarginsF(kSideInset, 0, kSideInset, 0));
    collectionView_->registerCell<CategoryIndicatorItemView>(kItemIdentifier);
    collectionView_->setDataSource(this);
    collectionView_->setDelegate(this);
  }
  return collectionView_;
}

void CategoryIndicatorView::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  // Comes before the scroll, which centres the name in the row's new width.
  layoutRow();
  // A new width moves the middle: the selected name stays centred.
  if (e->size().width() != e->oldSize().width() && selectIndex >= 0 && selectIndex < dataList.size())
    collectionView()->scrollToItem(platform::IndexPath{0, selectIndex},
                                   platform::CollectionView::ScrollCenteredHorizontally, false);
}

// Also before a selection: a strip placed while hidden hears of its size only when shown,
// and the item is centred in the row's width.
void CategoryIndicatorView::layoutRow() {
  collectionView()->setGeometry(0, qRound((height() - kItemHeight) / 2), width(), int(kItemHeight));
}

void CategoryIndicatorView::select(int index, bool animated, bool force) {
  // Outside the list nothing is selected, forced or not: there is no title to keep.
  if (index < 0 || index >= dataList.size()) return;
  // Without `force` a repeated index costs no reload; with it the title is read again, as a new
  // list may hold another name at the same place.
  if (!force && index == selectIndex) return;
  selectIndex = index;
  selectTitle = dataList[index].title;
  layoutRow();
  // A cell gets its look only in cellForItemAt, so the reload is what clears the old pill and
  // shows the new one.
  collectionView()->reloadData();
  collectionView()->scrollToItem(platform::IndexPath{0, index}, platform::CollectionView::ScrollCenteredHorizontally,
                                 animated);
}

// The width is the text's, unwrapped in a very wide rectangle, plus 30 of padding: a text 80 wide
// gives 110. Without a title only the padding is left. The font must match the cell's label, or
// names would be cut off or sit too loosely.
qreal CategoryIndicatorView::itemWidth(const std::optional<QString>& title) {
  if (!title) return 30;
  const QFontMetricsF metrics(Theme::font(Theme::kBold, 18));
  return metrics.boundingRect(QRectF(0, 0, 1e6, 0), Qt::AlignLeft | Qt::AlignTop, platform::textForLayout(*title))
             .width() +
         30;
}

int CategoryIndicatorView::numberOfItemsInSection(platform::CollectionView*, int) { return int(dataList.size()); }

platform::CollectionViewCell* CategoryIndicatorView::cellForItemAt(platform::CollectionView* collectionView,
                                                                   const platform::IndexPath& indexPath) {
  auto* cell = collectionView->dequeueReusableCell<CategoryIndicatorItemView>(kItemIdentifier, indexPath);
  // value() yields an empty category for an index past the end, where operator[] would be out of
  // range.
  cell->tv()->setText(platform::textForLayout(dataList.value(indexPath.item).title.value_or(QString())));
  // Sized before applySelection, which takes the pill and the rim from the cell's current width.
  cell->resize(qRound(itemWidth(dataList.value(indexPath.item).title)), int(kItemHeight));
  cell->applySelection(indexPath.item == selectIndex);
  return cell;
}

std::optional<QSizeF> CategoryIndicatorView::sizeForItemAt(platform::CollectionView*, platform::CollectionViewLayout*,
                                                           const platform::IndexPath& indexPath) {
  return QSizeF(itemWidth(dataList.value(indexPath.item).title), kItemHeight);
}

void CategoryIndicatorView::didSelectItemAt(platform::CollectionView*, const platform::IndexPath& indexPath) {
  // Selecting may take the strip down with its screen; the click is then told to no one.
  auto tell = platform::bound(this, [this, item = indexPath.item] {
    if (onItemClick) onItemClick(item);
  });
  select(indexPath.item, true, false);
  // Told even when the name was already selected and select returned early.
  tell();
}
