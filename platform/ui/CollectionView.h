#pragma once
// A scrolling collection of items in sections, placed by a pluggable layout and shown as
// cells, with optional supplementary views (section headers and footers).
//
// Only the elements whose frames meet the visible area widened by a small margin exist as
// widgets; an element that leaves goes back to the pool of its reuse identifier (its
// prepareForReuse() is called) and the data source's dequeue calls hand pooled views out
// again before making new ones. The layout is prepared once per change of the data or the
// size; a scroll step asks the layout only for the rectangle now shown and touches only
// the views that enter or leave it.
//
// Data changes (reloadData, reloadItems) and layout invalidations are applied at the next
// layout pass: posted to the event loop, or at once by layoutIfNeeded() and by every query
// below.
//
// With a layout that sizes elements by their views (the list layout), an element is
// measured as its view is placed, so only what comes into view is ever measured; the
// elements measured in a pass move those after them, and the view keeps the element at
// the top of the visible area where it was, so content measured above it does not make
// what the user sees jump.

#include <QHash>
#include <QList>
#include <QMarginsF>
#include <QPointer>
#include <QSet>

#include <functional>
#include <optional>

#include "platform/ui/CollectionViewCell.h"
#include "platform/ui/CollectionViewLayout.h"
#include "platform/ui/ScrollView.h"

namespace platform {

class CollectionView;

class CollectionViewDataSource : public DelegateTarget {
 public:
  virtual int numberOfSections(CollectionView*) { return 1; }
  virtual int numberOfItemsInSection(CollectionView* collectionView, int section) = 0;
  // A cell from collectionView->dequeueReusableCell(...), set up for the item.
  virtual CollectionViewCell* cellForItemAt(CollectionView* collectionView, const IndexPath& indexPath) = 0;
  // A view from dequeueReusableSupplementaryView(kind, ...), or nullptr for none.
  virtual CollectionReusableView* viewForSupplementaryElementOfKind(CollectionView*, const QString&,
                                                                    const IndexPath&) {
    return nullptr;
  }
};

class CollectionViewDelegate : public ScrollViewDelegate {
 public:
  // A tap on the item's cell that no widget inside the cell took.
  virtual void didSelectItemAt(CollectionView*, const IndexPath&) {}
  // The item's cell came into the visible area (scrolled in, or shown again after a reload).
  // Told once the layout pass is over, before the items that left the live area are.
  virtual void willDisplayCell(CollectionView*, CollectionViewCell*, const IndexPath&) {}
  // The item's cell left the view: it scrolled out of the live area, or its item went away
  // in a reload. Told once the layout pass is over, so the cell itself may already show
  // another item; an item shown again in the same pass (a reload in place) is not told.
  virtual void didEndDisplayingItemAt(CollectionView*, const IndexPath&) {}
};

// What a flow layout asks the collection view's delegate, section by section or item by
// item; a method that answers nothing leaves the layout's own value in force.
class CollectionViewDelegateFlowLayout : public CollectionViewDelegate {
 public:
  virtual std::optional<QSizeF> sizeForItemAt(CollectionView*, CollectionViewLayout*, const IndexPath&) {
    return std::nullopt;
  }
  virtual std::optional<QMarginsF> insetForSectionAt(CollectionView*, CollectionViewLayout*, int) {
    return std::nullopt;
  }
  virtual std::optional<qreal> minimumLineSpacingForSectionAt(CollectionView*, CollectionViewLayout*, int) {
    return std::nullopt;
  }
  virtual std::optional<qreal> minimumInteritemSpacingForSectionAt(CollectionView*, CollectionViewLayout*, int) {
    return std::nullopt;
  }
  virtual std::optional<QSizeF> referenceSizeForHeaderInSection(CollectionView*, CollectionViewLayout*, int) {
    return std::nullopt;
  }
  virtual std::optional<QSizeF> referenceSizeForFooterInSection(CollectionView*, CollectionViewLayout*, int) {
    return std::nullopt;
  }
};

class CollectionView : public ScrollView {
  Q_OBJECT
 public:
  // Where scrollToItem puts the item: one choice per axis; an axis without one scrolls
  // only as far as needed to show the whole item.
  enum ScrollPositionFlag : unsigned {
    ScrollNone = 0,
    ScrollTop = 1u << 0,
    ScrollCenteredVertically = 1u << 1,
    ScrollBottom = 1u << 2,
    ScrollLeft = 1u << 3,
    ScrollCenteredHorizontally = 1u << 4,
    ScrollRight = 1u << 5,
  };
  Q_DECLARE_FLAGS(ScrollPosition, ScrollPositionFlag)

  // The live area reaches this share of the view's size past each edge.
  static constexpr qreal kLiveMargin = 0.125;

  // Takes ownership of the layout.
  explicit CollectionView(CollectionViewLayout* layout, QWidget* parent = nullptr);
  ~CollectionView() override;

  CollectionViewLayout* collectionViewLayout() const { return layout_; }
  // Takes ownership of the new layout; the old one is deleted.
  void setCollectionViewLayout(CollectionViewLayout* layout);

  // Both held weakly. Setting a data source reloads.
  CollectionViewDataSource* dataSource() const { return dataSource_.get(); }
  void setDataSource(CollectionViewDataSource* dataSource);
  CollectionViewDelegate* delegate() const { return delegate_.get(); }
  void setDelegate(CollectionViewDelegate* delegate);

  // Reuse identifiers and the factories that make their views.
  void registerCell(const QString& identifier, std::function<CollectionViewCell*()> factory);
  template <class T>
  void registerCell(const QString& identifier) {
    registerCell(identifier, [] { return new T; });
  }
  void registerSupplementaryView(const QString& kind, const QString& identifier,
                                 std::function<CollectionReusableView*()> factory);
  template <class T>
  void registerSupplementaryView(const QString& kind, const QString& identifier) {
    registerSupplementaryView(kind, identifier, [] { return new T; });
  }
  // A pooled view of the identifier, else a new one. An identifier that was never
  // registered is a programming error: it gets a blank view and a console line.
  CollectionViewCell* dequeueReusableCell(const QString& identifier, const IndexPath& indexPath);
  template <class T>
  T* dequeueReusableCell(const QString& identifier, const IndexPath& indexPath) {
    return dynamic_cast<T*>(dequeueReusableCell(identifier, indexPath));
  }
  CollectionReusableView* dequeueReusableSupplementaryView(const QString& kind, const QString& identifier,
                                                           const IndexPath& indexPath);

  // Asks the data source for everything again; every shown view goes back to its pool.
  void reloadData();
  // Asks again for these items' cells (and prepares the layout again, as their sizes may
  // have changed). A change in the item counts makes it a full reload.
  void reloadItems(const QList<IndexPath>& indexPaths);
  // The counts as of the last layout pass.
  int numberOfSections();
  int numberOfItemsInSection(int section);

  // Applies pending data changes and layout invalidations and updates the live views now.
  void layoutIfNeeded();
  // Asks for a layout pass from the event loop.
  void setNeedsLayout();

  // Cells whose frames meet the visible area, by index path.
  QList<CollectionViewCell*> visibleCells();
  QList<IndexPath> indexPathsForVisibleItems();
  // The live cell of the item (nullptr when it has none).
  CollectionViewCell* cellForItem(const IndexPath& indexPath);
  std::optional<IndexPath> indexPathForCell(const CollectionReusableView* cell);
  CollectionReusableView* supplementaryView(const QString& kind, const IndexPath& indexPath);
  // The item whose cell frame holds the content point.
  std::optional<IndexPath> indexPathForItemAt(const QPointF& contentPoint);
  // Frames as shown (mirrored where the layout is).
  std::optional<CollectionViewLayoutAttributes> layoutAttributesForItem(const IndexPath& indexPath);
  std::optional<CollectionViewLayoutAttributes> layoutAttributesForSupplementaryElement(const QString& kind,
                                                                                        const IndexPath& indexPath);

  // Scrolls so the item stands where asked, within the scrollable range. Elements that
  // will be shown there are measured first, so the item ends where asked.
  void scrollToItem(const IndexPath& indexPath, ScrollPosition position, bool animated);

  // The item's content changed its size: its live cell is measured again now and the
  // items after it move; one that is not live is measured when it is next shown. Nothing
  // else is laid out again.
  void remeasureItem(const IndexPath& indexPath);

  // A view at the top of the content, as wide as the view, scrolling with it; layouts that
  // give it room (the list layout) start their elements below its height. Owned: a new one
  // replaces and deletes the old. Its height is read at each preparation.
  void setHeaderView(QWidget* view);
  QWidget* headerView() const { return headerView_; }

  // The content rectangle whose elements are kept as views.
  QRectF liveRect() const;

 protected:
  void contentOffsetDidChange() override;
  void contentInsetDidChange() override;
  void tapped(const QPointF& viewPoint) override;
  void resizeEvent(QResizeEvent* e) override;
  void showEvent(QShowEvent* e) override;
  void changeEvent(QEvent* e) override;

 private:
  struct Key {
    QString kind;  // empty for cells
    IndexPath indexPath;
    friend bool operator==(const Key&, const Key&) = default;
    friend size_t qHash(const Key& k, size_t seed = 0) noexcept {
      return qHashMulti(seed, k.kind, k.indexPath.section, k.indexPath.item);
    }
  };
  struct Live {
    CollectionReusableView* view = nullptr;
    QRectF frame;
    quint64 mark = 0;
  };
  // The element at the top of the visible area and where it was, kept in place while the
  // elements before it are measured.
  struct Anchor {
    Key key;
    QPointF topLeft;
  };
  static constexpr int kMostMeasuringPasses = 16;
  // An animated scroll to an item, followed while elements are measured on the way.
  struct ScrollTarget {
    IndexPath indexPath;
    ScrollPosition position;
  };

  static QString poolKey(const QString& kind, const QString& identifier);
  CollectionReusableView* dequeue(const QString& kind, const QString& identifier);
  CollectionReusableView* viewFor(const CollectionViewLayoutAttributes& a);
  void recycle(CollectionReusableView* view);
  // Takes a live element's view back; a cell's item is remembered for the delegate.
  void retire(const Key& key, CollectionReusableView* view);
  // Tells the delegate of the cells that came and went in the pass just over.
  void tellEndedItems();
  void pool(CollectionReusableView* view);
  void hideParked();
  void place(CollectionReusableView* view, const CollectionViewLayoutAttributes& a);
  void updateLiveViews();
  // Measures `view` for `a` when the layout asks for it; true when frames changed.
  bool measure(CollectionReusableView* view, CollectionViewLayoutAttributes& a);
  // Measures what the layout still estimates in `rect`; true when frames changed.
  bool measureIn(const QRectF& rect);
  std::optional<Anchor> anchorIn(const QList<CollectionViewLayoutAttributes>& attributes) const;
  // After measurements: the new content size, the anchor kept in place.
  void sizesChanged(const std::optional<Anchor>& anchor);
  std::optional<QRectF> frameOf(const Key& key) const;
  // The offset that shows `frame` as `position` asks, within range.
  QPointF offsetShowing(const QRectF& frame, ScrollPosition position) const;
  void placeHeaderView();
  void invalidateForBounds();
  bool isValid(const CollectionViewLayoutAttributes& a) const;
  bool mirrored() const;
  QRectF mirror(const QRectF& r) const;
  // The layout's elements meeting `rect`, mirrored where needed, checked against the counts.
  QList<CollectionViewLayoutAttributes> attributesIn(const QRectF& rect) const;
  friend class CollectionViewLayout;
  void layoutInvalidated();

  CollectionViewLayout* layout_ = nullptr;
  QPointer<QWidget> headerView_;
  std::optional<ScrollTarget> scrollTarget_;
  WeakDelegate<CollectionViewDataSource> dataSource_;
  WeakDelegate<CollectionViewDelegate> delegate_;

  QHash<QString, std::function<CollectionReusableView*()>> factories_;
  QHash<QString, QList<CollectionReusableView*>> pools_;
  QList<CollectionReusableView*> dequeued_;  // handed out during the current data source call
  QList<CollectionReusableView*> parked_;    // pooled during this pass and not hidden yet

  QList<int> counts_;  // items per section
  QHash<Key, Live> live_;
  QHash<const CollectionReusableView*, Key> liveKeys_;
  quint64 mark_ = 0;

  bool dataDirty_ = true;
  bool layoutDirty_ = true;
  bool recycleAll_ = false;
  QSet<IndexPath> itemsToReload_;
  QList<IndexPath> ended_;  // cells taken back during the current pass
  QSet<IndexPath> displayed_;  // cells in the visible area after the last pass, told of it
  bool layoutPosted_ = false;
  bool inLayout_ = false;
};

}  // namespace platform

Q_DECLARE_OPERATORS_FOR_FLAGS(platform::CollectionView::ScrollPosition)
