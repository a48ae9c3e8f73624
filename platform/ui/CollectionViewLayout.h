#pragma once
// What a collection view asks of its layout. A layout computes the frames of the cells and
// of the supplementary views (section headers and footers) in content coordinates, once per
// preparation; the collection view then asks only for the elements of the rectangle it
// shows. invalidateLayout() asks for a new preparation before the next layout pass.
//
// A layout that develops right-to-left and flips in the opposite direction is mirrored by
// the collection view in a left-to-right interface (and the other way round): the layout
// itself always answers unmirrored frames.

#include <QHashFunctions>
#include <QList>
#include <QObject>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <optional>

namespace platform {

class CollectionView;

struct IndexPath {
  int section = 0;
  int item = 0;
  friend auto operator<=>(const IndexPath&, const IndexPath&) = default;
};

inline size_t qHash(const IndexPath& p, size_t seed = 0) noexcept { return qHashMulti(seed, p.section, p.item); }

// The kinds of supplementary view the flow layout places.
inline const QString kElementKindSectionHeader = QStringLiteral("SectionHeader");
inline const QString kElementKindSectionFooter = QStringLiteral("SectionFooter");

enum class ElementCategory { Cell, SupplementaryView };

struct CollectionViewLayoutAttributes {
  IndexPath indexPath;
  ElementCategory category = ElementCategory::Cell;
  QString kind;  // the supplementary view's kind; empty for a cell
  QRectF frame;

  bool isCell() const { return category == ElementCategory::Cell; }
  static CollectionViewLayoutAttributes cell(const IndexPath& ip, const QRectF& frame) {
    return {ip, ElementCategory::Cell, QString(), frame};
  }
  static CollectionViewLayoutAttributes supplementary(const QString& kind, const IndexPath& ip, const QRectF& frame) {
    return {ip, ElementCategory::SupplementaryView, kind, frame};
  }
};

class CollectionViewLayout : public QObject {
  Q_OBJECT
 public:
  explicit CollectionViewLayout(QObject* parent = nullptr);
  ~CollectionViewLayout() override;

  // The collection view using this layout, if any.
  CollectionView* collectionView() const;

  // Computes what the queries below answer. The collection view calls it before its
  // first layout pass and after every invalidation, with its item counts current.
  virtual void prepare() {}
  virtual QSizeF collectionViewContentSize() const { return {}; }
  // The elements whose frames meet `rect` (a layout may answer a few more), in layout order.
  virtual QList<CollectionViewLayoutAttributes> layoutAttributesForElements(const QRectF& rect) const;
  virtual std::optional<CollectionViewLayoutAttributes> layoutAttributesForItem(const IndexPath& ip) const;
  virtual std::optional<CollectionViewLayoutAttributes> layoutAttributesForSupplementaryView(
      const QString& kind, const IndexPath& ip) const;
  // Whether the collection view's new bounds (offset and size) need a new preparation.
  virtual bool shouldInvalidateLayoutForBoundsChange(const QRectF& newBounds) const;

  virtual void invalidateLayout();

  // Self-sizing elements. A layout may count an element at an estimated size until its view
  // has been made and measured: the collection view then asks the view for its preferred
  // attributes (CollectionReusableView::preferredLayoutAttributesFitting) as it places it,
  // and hands them back. applyPreferredAttributes answers whether any frame changed.
  virtual bool shouldMeasure(const CollectionViewLayoutAttributes& attributes) const {
    Q_UNUSED(attributes);
    return false;
  }
  virtual bool applyPreferredAttributes(const CollectionViewLayoutAttributes& preferred) {
    Q_UNUSED(preferred);
    return false;
  }
  // The element's view is to be measured again (its content changed).
  virtual void invalidateMeasurement(const QString& kind, const IndexPath& ip) {
    Q_UNUSED(kind);
    Q_UNUSED(ip);
  }

  virtual bool flipsHorizontallyInOppositeLayoutDirection() const { return false; }
  virtual Qt::LayoutDirection developmentLayoutDirection() const { return Qt::LeftToRight; }

 private:
  friend class CollectionView;
  CollectionView* collectionView_ = nullptr;
};

}  // namespace platform
