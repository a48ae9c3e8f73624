/*
 * Fills horizontal lanes with the items of section 0, each placed where the shortest lane ends.
 * prepare() resumes at startIndex_ and extends the lane ends and frames kept from earlier runs;
 * the size and attribute queries only read what it left, so they are current only after it has
 * run.
 */
#include "Common/Extension/WaterfallLayout.h"

#include <QDebug>

#include <algorithm>

#include "platform/ui/CollectionView.h"

using platform::CollectionViewLayoutAttributes;
using platform::IndexPath;

WaterfallLayout::WaterfallLayout(QObject* parent) : CollectionViewFlowLayout(parent) {}

void WaterfallLayout::prepare() {
  CollectionViewFlowLayout::prepare();
  platform::CollectionView* cv = collectionView();
  if (!cv) return;
  const int count = cv->numberOfSections() > 0 ? cv->numberOfItemsInSection(0) : 0;
  // Frames of items that no longer exist must not be handed out: a list that shrank is
  // laid out again from its start.
  if (count < startIndex_) {
    // Frames, lane ends and start index describe the same items, so they are reset together.
    attrsArray_.clear();
    colHeights_.clear();
    startIndex_ = 0;
  }
  WaterfallLayoutDataSource* source = dataSource_.get();
  const int lanes = source ? source->numberOfColsInWaterfallLayout(this) : 2;
  if (lanes < 1) {
    qWarning() << "WaterfallLayout: the data source gave" << lanes << "lanes; nothing laid out";
    return;
  }
  const QMarginsF inset = sectionInset();
  if (colHeights_.isEmpty()) colHeights_ = QList<qreal>(lanes, inset.left());

  if (startIndex_ < count) {
    if (!source) {
      // Laying out without lengths is a mistake of the caller.
      qWarning().noquote() << "请设置数据源,并且实现对应的数据源方法";
      Q_ASSERT_X(false, "WaterfallLayout", "no data source");
      return;
    }
    const qreal gap = minimumInteritemSpacing();
    const qreal line = minimumLineSpacing();
    // With height 320, insets of 10, a gap of 10 and 2 lanes this is (320 - 20 - 10) / 2 = 145;
    // lane 1 then starts at 10 + 155 = 165 and ends at 310, the bottom inset.
    const qreal thickness = (cv->height() - inset.top() - inset.bottom() - gap * (lanes - 1)) / lanes;
    for (int item = startIndex_; item < count; ++item) {
      const qreal length = source->waterfallLayout(this, IndexPath{0, item});
      const auto shortest = std::min_element(colHeights_.begin(), colHeights_.end());
      const qreal start = *shortest;
      const qsizetype lane = shortest - colHeights_.begin();
      *shortest = start + length + line;
      // Lanes start at the top inset, as the thickness counts it.
      attrsArray_.append(CollectionViewLayoutAttributes::cell(
          IndexPath{0, item}, QRectF(start, inset.top() + (thickness + gap) * lane, length, thickness)));
    }
  }
  maxH_ = *std::max_element(colHeights_.begin(), colHeights_.end());
  startIndex_ = count;
}

QSizeF WaterfallLayout::collectionViewContentSize() const {
  // Each placed item adds line spacing after itself, so the spacing behind the last one is taken
  // off before the right inset is added.
  return QSizeF(maxH_ + sectionInset().right() - minimumLineSpacing(), 0);
}

QList<CollectionViewLayoutAttributes> WaterfallLayout::layoutAttributesForElements(const QRectF&) const {
  return attrsArray_;
}

std::optional<CollectionViewLayoutAttributes> WaterfallLayout::layoutAttributesForItem(
    const IndexPath& indexPath) const {
  if (indexPath.section != 0 || indexPath.item < 0 || indexPath.item >= attrsArray_.size()) return std::nullopt;
  // Items are appended in order from 0, so the position in the array is the item number.
  return attrsArray_[indexPath.item];
}
