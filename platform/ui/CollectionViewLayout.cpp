/*
 * Supplies the neutral answers of a layout that places nothing: no elements, no attributes, no new
 * preparation when the bounds change. invalidateLayout() passes the request on to the collection
 * view and does nothing while there is none, so a layout can be configured before it is attached.
 */
#include "platform/ui/CollectionViewLayout.h"

#include "platform/ui/CollectionView.h"

namespace platform {

CollectionViewLayout::CollectionViewLayout(QObject* parent) : QObject(parent) {}

CollectionViewLayout::~CollectionViewLayout() = default;

CollectionView* CollectionViewLayout::collectionView() const { return collectionView_; }

QList<CollectionViewLayoutAttributes> CollectionViewLayout::layoutAttributesForElements(const QRectF&) const {
  return {};
}

std::optional<CollectionViewLayoutAttributes> CollectionViewLayout::layoutAttributesForItem(const IndexPath&) const {
  return std::nullopt;
}

std::optional<CollectionViewLayoutAttributes> CollectionViewLayout::layoutAttributesForSupplementaryView(
    const QString&, const IndexPath&) const {
  return std::nullopt;
}

bool CollectionViewLayout::shouldInvalidateLayoutForBoundsChange(const QRectF&) const { return false; }

void CollectionViewLayout::invalidateLayout() {
  if (collectionView_) collectionView_->layoutInvalidated();
}

}  // namespace platform
