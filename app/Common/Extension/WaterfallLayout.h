#pragma once
// Items of varying lengths in a fixed number of lanes of a sideways-scrolling collection:
// each item goes into the lane that currently ends first (the first of equals), as long as
// the data source says and as thick as the lanes share the view's height. The layout
// appends: items laid out once keep their frames while the list grows; when it shrinks
// below what was laid out, everything is laid out again from the first item.

#include <QList>

#include "platform/ui/CollectionViewFlowLayout.h"
#include "platform/ui/WeakDelegate.h"

class WaterfallLayout;

class WaterfallLayoutDataSource : public platform::DelegateTarget {
 public:
  // The item's length along the scroll direction.
  virtual qreal waterfallLayout(WaterfallLayout* layout, const platform::IndexPath& indexPath) = 0;
  // The number of lanes (at least one).
  virtual int numberOfColsInWaterfallLayout(WaterfallLayout*) { return 2; }
};

class WaterfallLayout : public platform::CollectionViewFlowLayout {
  Q_OBJECT
 public:
  explicit WaterfallLayout(QObject* parent = nullptr);

  // Held weakly.
  WaterfallLayoutDataSource* dataSource() const { return dataSource_.get(); }
  void setDataSource(WaterfallLayoutDataSource* dataSource) { dataSource_ = dataSource; }

  // The attributes laid out so far, in item order.
  const QList<platform::CollectionViewLayoutAttributes>& attrsArray() const { return attrsArray_; }
  qreal totalHeight() const { return totalHeight_; }
  // Each lane's end along the scroll direction.
  const QList<qreal>& colHeights() const { return colHeights_; }
  // The largest lane end after the last preparation.
  qreal maxH() const { return maxH_; }
  // The first item not laid out yet.
  int startIndex() const { return startIndex_; }

  void prepare() override;
  QSizeF collectionViewContentSize() const override;
  // Every item laid out, whatever the rectangle.
  QList<platform::CollectionViewLayoutAttributes> layoutAttributesForElements(const QRectF& rect) const override;
  std::optional<platform::CollectionViewLayoutAttributes> layoutAttributesForItem(
      const platform::IndexPath& indexPath) const override;

 private:
  platform::WeakDelegate<WaterfallLayoutDataSource> dataSource_;
  QList<platform::CollectionViewLayoutAttributes> attrsArray_;
  qreal totalHeight_ = 0;
  QList<qreal> colHeights_;
  qreal maxH_ = 0;
  int startIndex_ = 0;
};
