#pragma once
// The line-based layout of the phone's collection views. Items go one after another into
// lines across the scroll direction (rows when scrolling vertically, columns when scrolling
// horizontally), as many as fit between the section insets with at least the minimum
// inter-item spacing; a line's spare room is spread evenly between its items (a line of
// one item is centred), and items shorter than their line are centred in it. Lines are
// at least the minimum line spacing apart. A section's header comes before its first
// line and its footer after its last, each as wide as the view across the scroll
// direction. Sizes, insets and spacings come from the collection view's delegate when it
// is a CollectionViewDelegateFlowLayout that answers, else from the layout's own values.
//
// Everything is computed in prepare(); queries look the answer up. A query for a rectangle
// answers whole lines (every item of each line that meets it), so subclasses that rework
// a line see all of it.
//
// A single section with a count too large to lay out item by item (an endless carousel
// counts the largest Int) is laid out as lines of one size, that of its first item, computed
// on demand. Its content ends where a widget's coordinates do: the items past that point
// have no frame and are never shown.

#include <QMarginsF>

#include <optional>
#include <vector>

#include "platform/ui/CollectionViewLayout.h"

namespace platform {

class CollectionViewFlowLayout : public CollectionViewLayout {
  Q_OBJECT
 public:
  enum class ScrollDirection { Vertical, Horizontal };

  explicit CollectionViewFlowLayout(QObject* parent = nullptr);
  ~CollectionViewFlowLayout() override;

  ScrollDirection scrollDirection() const { return direction_; }
  void setScrollDirection(ScrollDirection d);
  QSizeF itemSize() const { return itemSize_; }
  void setItemSize(const QSizeF& s);
  qreal minimumLineSpacing() const { return lineSpacing_; }
  void setMinimumLineSpacing(qreal v);
  qreal minimumInteritemSpacing() const { return interitemSpacing_; }
  void setMinimumInteritemSpacing(qreal v);
  QMarginsF sectionInset() const { return sectionInset_; }
  void setSectionInset(const QMarginsF& m);
  QSizeF headerReferenceSize() const { return headerSize_; }
  void setHeaderReferenceSize(const QSizeF& s);
  QSizeF footerReferenceSize() const { return footerSize_; }
  void setFooterReferenceSize(const QSizeF& s);

  void prepare() override;
  QSizeF collectionViewContentSize() const override { return contentSize_; }
  QList<CollectionViewLayoutAttributes> layoutAttributesForElements(const QRectF& rect) const override;
  std::optional<CollectionViewLayoutAttributes> layoutAttributesForItem(const IndexPath& ip) const override;
  std::optional<CollectionViewLayoutAttributes> layoutAttributesForSupplementaryView(
      const QString& kind, const IndexPath& ip) const override;
  // A new size across the scroll direction changes every line; scrolling changes nothing.
  bool shouldInvalidateLayoutForBoundsChange(const QRectF& newBounds) const override;
  // Mirrored in a right-to-left interface, as the phone does.
  bool flipsHorizontallyInOppositeLayoutDirection() const override { return true; }

 private:
  // A run of elements in layout order that share one stretch along the scroll direction:
  // a line of items, or one header or footer.
  struct Block {
    qreal start;
    qreal end;
    qreal reach;  // the largest end of this and every earlier block
    qsizetype first;
    qsizetype count;
  };

  template <class T, class Ask>
  T ask(Ask question, T fallback) const;
  QSizeF sizeForItem(const IndexPath& ip) const;
  QMarginsF insetForSection(int section) const;
  qreal lineSpacingForSection(int section) const;
  qreal interitemSpacingForSection(int section) const;
  QSizeF headerSizeForSection(int section) const;
  QSizeF footerSizeForSection(int section) const;
  qreal crossExtent() const;  // the view's size across the scroll direction, less its insets

  ScrollDirection direction_ = ScrollDirection::Vertical;
  QSizeF itemSize_{50, 50};
  qreal lineSpacing_ = 10;
  qreal interitemSpacing_ = 10;
  QMarginsF sectionInset_;
  QSizeF headerSize_;
  QSizeF footerSize_;

  std::vector<CollectionViewLayoutAttributes> elements_;  // in layout order
  std::vector<Block> blocks_;
  std::vector<qsizetype> sectionFirstItem_;  // index in elements_ of each section's first item
  std::vector<int> sectionItems_;            // each section's item count
  std::vector<qsizetype> sectionHeader_;     // index of each section's header, or -1
  std::vector<qsizetype> sectionFooter_;
  QSizeF contentSize_;

  // The single huge section, laid out on demand.
  struct Endless {
    int count = 0;         // the items that have frames
    int perLine = 1;
    qreal firstLine = 0;   // where the first line starts along the scroll direction
    qreal pitch = 1;       // from one line to the next
    QSizeF size;           // every item's
    bool vertical = true;
    std::vector<qreal> places;  // where each item of a line starts across the scroll direction
    std::optional<CollectionViewLayoutAttributes> header, footer;
    CollectionViewLayoutAttributes item(int i) const;
  };
  bool prepareEndless(int count);
  std::optional<Endless> endless_;
  qreal preparedCross_ = -1;
};

}  // namespace platform
