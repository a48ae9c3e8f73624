/*
 * Lays a sectioned list out as one flat run of elements (a section's header, its rows, its footer,
 * then the next section) and answers queries from that run. prepare() fills elements_, the
 * per-section index tables and the height tree together, and they hold as a set until the next
 * preparation. A query turns an index path into a flat index, and a prefix sum over the tree into
 * the top edge. Measuring corrects a height in both the element and the tree, which must agree.
 */
#include "platform/ui/CollectionViewListLayout.h"

#include <QHash>

#include <algorithm>
#include <bit>

#include "platform/ui/CollectionView.h"

namespace platform {

namespace {

// Marks an element as a row by its address: HeightKey and attributesAt() compare kind pointers,
// not text, so an element has to point at this very object and not at a copy.
const QString kRow;

struct HeightKey {
  const QString* kind;
  IndexPath indexPath;
  friend bool operator==(const HeightKey&, const HeightKey&) = default;
  friend size_t qHash(const HeightKey& k, size_t seed = 0) noexcept {
    return qHashMulti(seed, quintptr(k.kind), k.indexPath.section, k.indexPath.item);
  }
};

}  // namespace

// ---- the tree of heights -----------------------------------------------------------------

void CollectionViewListLayout::HeightTree::build(const std::vector<Element>& elements) {
  const size_t n = elements.size();
  tree_.assign(n + 1, 0);
  // Builds in linear time: a node is complete when the loop reaches it, as its children have lower
  // numbers, and it then hands its sum to its parent once. i & (~i + 1) is the lowest set bit, so
  // node 6 (binary 110) spans elements 5 and 6, counted from 1, and feeds node 8.
  for (size_t i = 1; i <= n; ++i) {
    tree_[i] += elements[i - 1].lead + elements[i - 1].height;
    const size_t parent = i + (i & (~i + 1));
    if (parent <= n) tree_[parent] += tree_[i];
  }
}

void CollectionViewListLayout::HeightTree::add(qsizetype i, qreal delta) {
  // Climbs through the nodes whose span includes the element: among eight elements, index 4
  // touches nodes 5, 6 and 8.
  for (size_t k = size_t(i) + 1; k < tree_.size(); k += k & (~k + 1)) tree_[k] += delta;
}

qreal CollectionViewListLayout::HeightTree::prefix(qsizetype count) const {
  qreal sum = 0;
  // Steps down over disjoint spans: a count of 6 adds node 6 (elements 5 and 6) and node 4
  // (elements 1 to 4).
  for (size_t k = size_t(count); k > 0; k -= k & (~k + 1)) sum += tree_[k];
  return sum;
}

qsizetype CollectionViewListLayout::HeightTree::find(qreal y) const {
  const size_t n = tree_.empty() ? 0 : tree_.size() - 1;
  size_t pos = 0;
  qreal left = y;
  // Binary descent from the largest power of two that fits. With three rooms of 44 and y = 100,
  // step 2 takes 88 and leaves 12, then step 1 is refused because 44 > 12: the answer is index 2,
  // whose room runs from 88 to 132. It relies on prefix sums that don't decrease. A y at or past
  // the total gives n, so callers must check the index.
  for (size_t step = n ? std::bit_floor(n) : 0; step > 0; step >>= 1) {
    if (pos + step <= n && tree_[pos + step] <= left) {
      pos += step;
      left -= tree_[pos];
    }
  }
  return qsizetype(pos);
}

// ---- settings --------------------------------------------------------------------------------

CollectionViewListLayout::CollectionViewListLayout(QObject* parent) : CollectionViewLayout(parent) {}

CollectionViewListLayout::~CollectionViewListLayout() = default;

void CollectionViewListLayout::setRowHeight(qreal height) {
  rowHeight_ = height;
  invalidateLayout();
}

void CollectionViewListLayout::setEstimatedRowHeight(qreal height) {
  // Clamped, unlike the row height, where a negative value means automatic: an estimate is used as
  // a real height.
  estimatedRowHeight_ = std::max<qreal>(0, height);
  invalidateLayout();
}

void CollectionViewListLayout::setSectionHeaderHeight(qreal height) {
  headerHeight_ = height;
  invalidateLayout();
}

void CollectionViewListLayout::setSectionFooterHeight(qreal height) {
  footerHeight_ = height;
  invalidateLayout();
}

void CollectionViewListLayout::setSectionInset(const QMarginsF& inset) {
  sectionInset_ = inset;
  invalidateLayout();
}

void CollectionViewListLayout::setRowSpacing(qreal spacing) {
  rowSpacing_ = spacing;
  invalidateLayout();
}

template <class T, class Ask>
T CollectionViewListLayout::ask(Ask question, T fallback) const {
  CollectionView* cv = collectionView();
  auto* d = cv ? dynamic_cast<CollectionViewDelegateFlowLayout*>(cv->delegate()) : nullptr;
  // The fallback stands in for a missing view, a delegate of another type and a delegate that
  // declines to answer.
  if (d)
    if (std::optional<T> v = question(d, cv, const_cast<CollectionViewListLayout*>(this))) return *v;
  return fallback;
}

// ---- preparation ------------------------------------------------------------------------------

void CollectionViewListLayout::prepare() {
  using Flow = CollectionViewDelegateFlowLayout;
  CollectionView* cv = collectionView();
  const QMarginsF in = cv ? cv->contentInset() : QMarginsF();
  const qreal width = cv ? std::max<qreal>(0, cv->width() - in.left() - in.right()) : 0;

  // Heights measured at this width count as the estimates of the same elements now.
  QHash<HeightKey, qreal> known;
  // Must run before elements_ is cleared. width_ starts at -1 and width is at least 0, so the
  // first preparation finds nothing to keep.
  if (width == width_) {
    for (const Element& e : elements_)
      if (e.automatic && e.measured) known.insert(HeightKey{e.kind, e.indexPath}, e.height);
  }
  width_ = width;
  elements_.clear();
  sectionFirstRow_.clear();
  sectionRows_.clear();
  sectionHeader_.clear();
  sectionFooter_.clear();
  measured_ = 0;
  tail_ = 0;
  if (!cv) {
    tree_.build(elements_);
    return;
  }

  // Room waiting for the next element, which takes it as its lead. With a top inset of 10, spacing
  // 8, bottom inset 6 and two rows of 44, the leads are 10 and 8, the 6 is left over for tail_,
  // and the content is 112 high.
  qreal pending = cv->headerView() ? cv->headerView()->height() : 0;
  const auto add = [&](const QString* kind, const IndexPath& ip, qreal height, qreal x, qreal w) {
    const bool automatic = height < 0;
    // Remembered heights go by kind and index path, not by content. The element still starts
    // unmeasured, so its view is asked again.
    if (automatic) height = known.value(HeightKey{kind, ip}, estimatedRowHeight_);
    elements_.push_back(Element{kind, ip, pending, height, x, w, automatic, false});
    pending = 0;
    return qsizetype(elements_.size()) - 1;
  };
  const auto nonNegativeOrAutomatic = [](qreal h) { return h < 0 ? kAutomaticDimension : h; };

  const int sections = cv->numberOfSections();
  elements_.reserve(size_t(sections) * 2);
  for (int s = 0; s < sections; ++s) {
    const qreal header = nonNegativeOrAutomatic(ask<qreal>(
        [&](Flow* d, auto* c, auto* l) -> std::optional<qreal> {
          const std::optional<QSizeF> size = d->referenceSizeForHeaderInSection(c, l, s);
          return size ? std::optional<qreal>(size->height()) : std::nullopt;
        },
        headerHeight_));
    // A height of 0 makes no element at all; the pending room then passes to whatever comes next.
    sectionHeader_.push_back(header != 0 ? add(&kElementKindSectionHeader, IndexPath{s, 0}, header, 0, width) : -1);

    const QMarginsF inset = ask<QMarginsF>([&](Flow* d, auto* c, auto* l) { return d->insetForSectionAt(c, l, s); },
                                           sectionInset_);
    const qreal spacing = ask<qreal>(
        [&](Flow* d, auto* c, auto* l) { return d->minimumLineSpacingForSectionAt(c, l, s); }, rowSpacing_);
    const qreal x = inset.left(), w = std::max<qreal>(0, width - inset.left() - inset.right());
    const int rows = cv->numberOfItemsInSection(s);
    pending += inset.top();
    sectionFirstRow_.push_back(qsizetype(elements_.size()));
    sectionRows_.push_back(rows);
    elements_.reserve(elements_.size() + size_t(rows) + 1);
    for (int r = 0; r < rows; ++r) {
      if (r > 0) pending += spacing;
      const IndexPath ip{s, r};
      qreal height = nonNegativeOrAutomatic(rowHeight_);
      // A delegate's size is final: a negative height becomes 0 here, whereas for a header or
      // footer it means automatic.
      if (auto* d = dynamic_cast<Flow*>(cv->delegate()))
        if (const std::optional<QSizeF> size = d->sizeForItemAt(cv, this, ip)) height = std::max<qreal>(0, size->height());
      add(&kRow, ip, height, x, w);
    }
    pending += inset.bottom();

    const qreal footer = nonNegativeOrAutomatic(ask<qreal>(
        [&](Flow* d, auto* c, auto* l) -> std::optional<qreal> {
          const std::optional<QSizeF> size = d->referenceSizeForFooterInSection(c, l, s);
          return size ? std::optional<qreal>(size->height()) : std::nullopt;
        },
        footerHeight_));
    sectionFooter_.push_back(footer != 0 ? add(&kElementKindSectionFooter, IndexPath{s, 0}, footer, 0, width) : -1);
  }
  // Holds the last bottom inset when no footer follows, or the header view's height when the list
  // has no elements.
  tail_ = pending;
  tree_.build(elements_);
}

// ---- queries ----------------------------------------------------------------------------------

QSizeF CollectionViewListLayout::collectionViewContentSize() const {
  // width_ is still -1 before the first preparation.
  return QSizeF(std::max<qreal>(0, width_), tree_.prefix(qsizetype(elements_.size())) + tail_);
}

CollectionViewLayoutAttributes CollectionViewListLayout::attributesAt(qsizetype i, qreal top) const {
  const Element& e = elements_[size_t(i)];
  const QRectF frame(e.x, top + e.lead, e.width, e.height);
  return e.kind == &kRow ? CollectionViewLayoutAttributes::cell(e.indexPath, frame)
                         : CollectionViewLayoutAttributes::supplementary(*e.kind, e.indexPath, frame);
}

QList<CollectionViewLayoutAttributes> CollectionViewListLayout::layoutAttributesForElements(const QRectF& rect) const {
  QList<CollectionViewLayoutAttributes> out;
  const qsizetype n = qsizetype(elements_.size());
  // The first element that ends below the rectangle's top.
  qsizetype i = tree_.find(std::max<qreal>(0, rect.top()));
  // From here top is a running sum, so the tree is consulted just once for the start and not for
  // each row.
  qreal top = tree_.prefix(i);
  for (; i < n && top <= rect.bottom(); ++i) {
    const Element& e = elements_[size_t(i)];
    // An element's room includes the gap above it; a rectangle that meets only the gap must not
    // bring in the element.
    if (top + e.lead <= rect.bottom() && top + e.lead + e.height >= rect.top()) out.append(attributesAt(i, top));
    top += e.lead + e.height;
  }
  return out;
}

qsizetype CollectionViewListLayout::indexOf(const QString& kind, const IndexPath& ip) const {
  if (ip.section < 0 || size_t(ip.section) >= sectionRows_.size()) return -1;
  if (kind.isEmpty()) {
    if (ip.item < 0 || ip.item >= sectionRows_[size_t(ip.section)]) return -1;
    // A section's rows are contiguous, so the item number is an offset from the first row.
    return sectionFirstRow_[size_t(ip.section)] + ip.item;
  }
  // The item number is ignored for headers and footers, as a section has at most one of each; the
  // tables give -1 where there is none.
  if (kind == kElementKindSectionHeader) return sectionHeader_[size_t(ip.section)];
  if (kind == kElementKindSectionFooter) return sectionFooter_[size_t(ip.section)];
  return -1;
}

std::optional<CollectionViewLayoutAttributes> CollectionViewListLayout::layoutAttributesForItem(
    const IndexPath& ip) const {
  const qsizetype i = indexOf(QString(), ip);
  if (i < 0) return std::nullopt;
  return attributesAt(i, tree_.prefix(i));
}

std::optional<CollectionViewLayoutAttributes> CollectionViewListLayout::layoutAttributesForSupplementaryView(
    const QString& kind, const IndexPath& ip) const {
  // Without this, indexOf() would take an empty kind for a row and answer a cell.
  if (kind.isEmpty()) return std::nullopt;
  const qsizetype i = indexOf(kind, ip);
  if (i < 0) return std::nullopt;
  return attributesAt(i, tree_.prefix(i));
}

bool CollectionViewListLayout::shouldInvalidateLayoutForBoundsChange(const QRectF& newBounds) const {
  const CollectionView* cv = collectionView();
  const QMarginsF in = cv ? cv->contentInset() : QMarginsF();
  // The same formula as in prepare(), and it has to stay so, since the comparison is exact: bounds
  // 320 wide with side insets of 10 compare 300 with width_.
  return std::max<qreal>(0, newBounds.width() - in.left() - in.right()) != width_;
}

// ---- measuring ---------------------------------------------------------------------------------

bool CollectionViewListLayout::shouldMeasure(const CollectionViewLayoutAttributes& a) const {
  const qsizetype i = indexOf(a.kind, a.indexPath);
  // Flips to false once applyPreferredAttributes() has taken a height, which stops repeated
  // measuring.
  return i >= 0 && elements_[size_t(i)].automatic && !elements_[size_t(i)].measured;
}

bool CollectionViewListLayout::applyPreferredAttributes(const CollectionViewLayoutAttributes& preferred) {
  const qsizetype i = indexOf(preferred.kind, preferred.indexPath);
  if (i < 0 || !elements_[size_t(i)].automatic) return false;
  Element& e = elements_[size_t(i)];
  if (!e.measured) ++measured_;
  // Set before the comparison below, so that an element whose measured height equals its estimate
  // also counts as done.
  e.measured = true;
  const qreal height = std::max<qreal>(0, preferred.frame.height());
  if (height == e.height) return false;
  // The tree takes the difference, so this has to precede the overwrite of e.height: going from 44
  // to 60 adds 16 and moves later elements down by as much.
  tree_.add(i, height - e.height);
  e.height = height;
  return true;
}

void CollectionViewListLayout::invalidateMeasurement(const QString& kind, const IndexPath& ip) {
  const qsizetype i = indexOf(kind, ip);
  // The old height stays in place until the new measurement, so nothing moves yet. A preparation
  // before then drops it for the estimate, as only measured heights are carried over.
  if (i >= 0 && elements_[size_t(i)].automatic) elements_[size_t(i)].measured = false;
}

}  // namespace platform
