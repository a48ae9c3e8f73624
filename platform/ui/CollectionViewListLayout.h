#pragma once
// A one-column list, the phone's table: rows one under another, as wide as the view less
// the section's side insets, in sections with optional header and footer views, below the
// collection view's header view. A row is a fixed height or as high as its cell says for
// the row's width; such a row counts at an estimated height until its cell has been built
// and measured, which happens only when it comes into view. A measured height is kept as
// the row's estimate across reloads, so a list reloaded at the same width keeps its
// scroll position; a new width forgets them.
//
// The heights sit in a prefix-sum tree: a row measured again moves the rows below it in
// O(log n), and a query for a rectangle costs O(log n) plus the rows in it. Nothing is
// computed per row beyond its height, so lists of thousands of rows prepare quickly.
//
// Per-section values come from the collection view's delegate when it is a
// CollectionViewDelegateFlowLayout that answers (an item's size: its height; a header's or
// footer's reference size: its height; the section's insets; its line spacing: the gap
// between rows), else from the layout's own.

#include <QMarginsF>

#include <vector>

#include "platform/ui/CollectionViewLayout.h"

namespace platform {

class CollectionViewListLayout : public CollectionViewLayout {
  Q_OBJECT
 public:
  // A height that the element's view gives, for the width it is laid out at.
  static constexpr qreal kAutomaticDimension = -1;

  explicit CollectionViewListLayout(QObject* parent = nullptr);
  ~CollectionViewListLayout() override;

  // Rows: a fixed height, or kAutomaticDimension (the default).
  qreal rowHeight() const { return rowHeight_; }
  void setRowHeight(qreal height);
  // What an automatic element counts for until it has been measured.
  qreal estimatedRowHeight() const { return estimatedRowHeight_; }
  void setEstimatedRowHeight(qreal height);
  // Section headers and footers: 0 for none (the default), a fixed height, or automatic.
  qreal sectionHeaderHeight() const { return headerHeight_; }
  void setSectionHeaderHeight(qreal height);
  qreal sectionFooterHeight() const { return footerHeight_; }
  void setSectionFooterHeight(qreal height);
  // Left and right narrow the rows; top and bottom are room above a section's first row
  // and below its last.
  QMarginsF sectionInset() const { return sectionInset_; }
  void setSectionInset(const QMarginsF& inset);
  // Between two rows of a section.
  qreal rowSpacing() const { return rowSpacing_; }
  void setRowSpacing(qreal spacing);

  void prepare() override;
  QSizeF collectionViewContentSize() const override;
  QList<CollectionViewLayoutAttributes> layoutAttributesForElements(const QRectF& rect) const override;
  std::optional<CollectionViewLayoutAttributes> layoutAttributesForItem(const IndexPath& ip) const override;
  std::optional<CollectionViewLayoutAttributes> layoutAttributesForSupplementaryView(
      const QString& kind, const IndexPath& ip) const override;
  // Only a new width changes the list.
  bool shouldInvalidateLayoutForBoundsChange(const QRectF& newBounds) const override;

  bool shouldMeasure(const CollectionViewLayoutAttributes& attributes) const override;
  bool applyPreferredAttributes(const CollectionViewLayoutAttributes& preferred) override;
  void invalidateMeasurement(const QString& kind, const IndexPath& ip) override;

  // Elements measured since the last preparation (tests).
  int measuredCount() const { return measured_; }

 private:
  struct Element {
    const QString* kind;  // one of the kinds; empty for a row
    IndexPath indexPath;
    qreal lead;  // room above it
    qreal height;
    qreal x;
    qreal width;
    bool automatic;
    bool measured;
  };
  // Sums of the elements' room (lead + height) in a Fenwick tree.
  class HeightTree {
   public:
    void build(const std::vector<Element>& elements);
    void add(qsizetype i, qreal delta);
    qreal prefix(qsizetype count) const;  // the room of the first `count` elements
    // The element whose room holds `y` (the number of elements that end at or above it).
    qsizetype find(qreal y) const;

   private:
    std::vector<qreal> tree_;  // 1-based
  };

  template <class T, class Ask>
  T ask(Ask question, T fallback) const;
  qsizetype indexOf(const QString& kind, const IndexPath& ip) const;
  CollectionViewLayoutAttributes attributesAt(qsizetype i, qreal top) const;

  qreal rowHeight_ = kAutomaticDimension;
  qreal estimatedRowHeight_ = 44;
  qreal headerHeight_ = 0;
  qreal footerHeight_ = 0;
  QMarginsF sectionInset_;
  qreal rowSpacing_ = 0;

  std::vector<Element> elements_;
  HeightTree tree_;
  qreal tail_ = 0;  // room below the last element
  std::vector<qsizetype> sectionFirstRow_;
  std::vector<int> sectionRows_;
  std::vector<qsizetype> sectionHeader_;  // index, or -1
  std::vector<qsizetype> sectionFooter_;
  qreal width_ = -1;
  int measured_ = 0;
};

}  // namespace platform
