/*
 * Works out the frames of cells, headers and footers once per preparation, then answers queries
 * from the stored result. prepare() asks for sizes, insets and gaps through the ...ForSection and
 * sizeForItem helpers and fills one of two stores: elements_ with its index vectors and blocks_,
 * or endless_ for a single huge section. The queries test endless_ first and otherwise go through
 * the indexes, so both stores are emptied before either is filled. A query made before prepare()
 * finds nothing. The setters store a value and invalidate, computing no frames themselves.
 */
#include "platform/ui/CollectionViewFlowLayout.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/CollectionView.h"

namespace platform {

namespace {

// Items whose lengths add up to the room within this much still fit: sums of fractions
// (a third of the width three times) must not push the last item to the next line.
constexpr qreal kFitTolerance = 1e-6;

// A section with more items than this is laid out on demand, as lines of one size.
constexpr int kEndlessItems = 100000;
// The longest content a widget can hold (its largest size).
constexpr qreal kLongestContent = 16777215;

// A negative length from the delegate or from the layout's own values becomes 0, so no item,
// header or footer can move the running position backwards.
QSizeF nonNegative(const QSizeF& s) { return QSizeF(std::max<qreal>(0, s.width()), std::max<qreal>(0, s.height())); }

}  // namespace

CollectionViewFlowLayout::CollectionViewFlowLayout(QObject* parent) : CollectionViewLayout(parent) {}

CollectionViewFlowLayout::~CollectionViewFlowLayout() = default;

void CollectionViewFlowLayout::setScrollDirection(ScrollDirection d) {
  direction_ = d;
  invalidateLayout();
}

void CollectionViewFlowLayout::setItemSize(const QSizeF& s) {
  itemSize_ = s;
  invalidateLayout();
}

void CollectionViewFlowLayout::setMinimumLineSpacing(qreal v) {
  lineSpacing_ = v;
  invalidateLayout();
}

void CollectionViewFlowLayout::setMinimumInteritemSpacing(qreal v) {
  interitemSpacing_ = v;
  invalidateLayout();
}

void CollectionViewFlowLayout::setSectionInset(const QMarginsF& m) {
  sectionInset_ = m;
  invalidateLayout();
}

void CollectionViewFlowLayout::setHeaderReferenceSize(const QSizeF& s) {
  headerSize_ = s;
  invalidateLayout();
}

void CollectionViewFlowLayout::setFooterReferenceSize(const QSizeF& s) {
  footerSize_ = s;
  invalidateLayout();
}

// ---- the delegate's answers, else ours ------------------------------------------------------

// The delegate's answer, when the collection view's delegate is a flow delegate that gives
// one, else `fallback`.
template <class T, class Ask>
T CollectionViewFlowLayout::ask(Ask question, T fallback) const {
  // The delegate is looked up for each question, so a change of delegate takes effect at the next
  // preparation. Without a collection view, or with a delegate of another type, the fallback is
  // used.
  CollectionView* cv = collectionView();
  auto* d = cv ? dynamic_cast<CollectionViewDelegateFlowLayout*>(cv->delegate()) : nullptr;
  // An empty optional means the delegate leaves this value to the layout; a returned zero is an
  // answer and is kept. The question takes a non-const layout, hence the cast.
  if (d)
    if (std::optional<T> v = question(d, cv, const_cast<CollectionViewFlowLayout*>(this))) return *v;
  return fallback;
}

using Flow = CollectionViewDelegateFlowLayout;

QSizeF CollectionViewFlowLayout::sizeForItem(const IndexPath& ip) const {
  return nonNegative(ask<QSizeF>([&](Flow* d, auto* cv, auto* l) { return d->sizeForItemAt(cv, l, ip); }, itemSize_));
}

QMarginsF CollectionViewFlowLayout::insetForSection(int s) const {
  return ask<QMarginsF>([&](Flow* d, auto* cv, auto* l) { return d->insetForSectionAt(cv, l, s); }, sectionInset_);
}

qreal CollectionViewFlowLayout::lineSpacingForSection(int s) const {
  return ask<qreal>([&](Flow* d, auto* cv, auto* l) { return d->minimumLineSpacingForSectionAt(cv, l, s); },
                    lineSpacing_);
}

qreal CollectionViewFlowLayout::interitemSpacingForSection(int s) const {
  return ask<qreal>([&](Flow* d, auto* cv, auto* l) { return d->minimumInteritemSpacingForSectionAt(cv, l, s); },
                    interitemSpacing_);
}

QSizeF CollectionViewFlowLayout::headerSizeForSection(int s) const {
  return nonNegative(
      ask<QSizeF>([&](Flow* d, auto* cv, auto* l) { return d->referenceSizeForHeaderInSection(cv, l, s); }, headerSize_));
}

QSizeF CollectionViewFlowLayout::footerSizeForSection(int s) const {
  return nonNegative(
      ask<QSizeF>([&](Flow* d, auto* cv, auto* l) { return d->referenceSizeForFooterInSection(cv, l, s); }, footerSize_));
}

// Takes off only the content inset; section insets come off later, per section, because headers
// and footers span this whole extent. Insets larger than the view give 0.
qreal CollectionViewFlowLayout::crossExtent() const {
  const CollectionView* cv = collectionView();
  if (!cv) return 0;
  const QMarginsF in = cv->contentInset();
  return direction_ == ScrollDirection::Vertical ? std::max<qreal>(0, cv->width() - in.left() - in.right())
                                                 : std::max<qreal>(0, cv->height() - in.top() - in.bottom());
}

// ---- preparation --------------------------------------------------------------------------------

void CollectionViewFlowLayout::prepare() {
  // Clearing comes before the early returns, so a layout without a collection view answers with no
  // elements and an empty size instead of old frames.
  elements_.clear();
  blocks_.clear();
  sectionFirstItem_.clear();
  sectionItems_.clear();
  sectionHeader_.clear();
  sectionFooter_.clear();
  contentSize_ = QSizeF();
  endless_.reset();
  CollectionView* cv = collectionView();
  if (!cv) return;
  // A count of exactly kEndlessItems still goes item by item. When prepareEndless() declines, the
  // ordinary path below takes over; it relies on a refusal having left the stores empty.
  if (cv->numberOfSections() == 1 && cv->numberOfItemsInSection(0) > kEndlessItems &&
      prepareEndless(cv->numberOfItemsInSection(0)))
    return;

  // Worked in terms of the scroll direction ("main") and across it ("cross").
  const bool vertical = direction_ == ScrollDirection::Vertical;
  const auto mainOf = [vertical](const QSizeF& s) { return vertical ? s.height() : s.width(); };
  const auto crossOf = [vertical](const QSizeF& s) { return vertical ? s.width() : s.height(); };
  const auto rectAt = [vertical](qreal main, qreal cross, qreal mainLength, qreal crossLength) {
    return vertical ? QRectF(cross, main, crossLength, mainLength) : QRectF(main, cross, mainLength, crossLength);
  };
  // The running maximum of block ends. A negative line spacing can make a later block end before
  // an earlier one: blocks 0 to 100 and 60 to 80 both get a reach of 100. As reach never falls,
  // the rectangle query can search it by bisection.
  qreal reach = 0;
  const auto addBlock = [&](qreal start, qreal end, qsizetype first, qsizetype count) {
    reach = blocks_.empty() ? end : std::max(reach, end);
    blocks_.push_back(Block{start, end, reach, first, count});
  };

  const qreal cross = crossExtent();
  // The full size is kept, without taking off insets, because
  // shouldInvalidateLayoutForBoundsChange() compares it with the full size of the new bounds.
  preparedCross_ = vertical ? cv->width() : cv->height();
  const int sections = cv->numberOfSections();
  qreal pos = 0;
  std::vector<QSizeF> sizes;
  for (int s = 0; s < sections; ++s) {
    const QSizeF header = headerSizeForSection(s);
    // Each section gets an entry even without a header, so the vector can be indexed by section
    // number; -1 stands for no header. The footer vector follows the same rule.
    sectionHeader_.push_back(-1);
    // Only the length along the scroll direction decides whether there is a header. Its other
    // dimension is ignored, since the frame takes the full cross extent.
    if (mainOf(header) > 0) {
      sectionHeader_.back() = qsizetype(elements_.size());
      elements_.push_back(CollectionViewLayoutAttributes::supplementary(kElementKindSectionHeader, IndexPath{s, 0},
                                                                        rectAt(pos, 0, mainOf(header), cross)));
      addBlock(pos, pos + mainOf(header), sectionHeader_.back(), 1);
      pos += mainOf(header);
    }

    const QMarginsF in = insetForSection(s);
    const qreal crossBefore = vertical ? in.left() : in.top();
    // This may turn negative when the insets exceed the extent. Lines still form, because the
    // first item of a line is taken without a fit test.
    const qreal room = cross - crossBefore - (vertical ? in.right() : in.bottom());
    const qreal lineGap = lineSpacingForSection(s), itemGap = interitemSpacingForSection(s);
    pos += vertical ? in.top() : in.left();

    const int n = cv->numberOfItemsInSection(s);
    sizes.resize(size_t(n));
    // Sizes are gathered before any line is filled, as each is read several times below; the
    // delegate is thus asked once per item.
    for (int i = 0; i < n; ++i) sizes[size_t(i)] = sizeForItem(IndexPath{s, i});
    // Recorded for empty sections too, to keep the index in step with section numbers. A section's
    // items are stored without a break from here, so item lookup is one addition.
    sectionFirstItem_.push_back(qsizetype(elements_.size()));
    sectionItems_.push_back(n);
    for (int i = 0; i < n;) {
      // Fill a line.
      qreal used = crossOf(sizes[size_t(i)]);
      qreal thickness = mainOf(sizes[size_t(i)]);
      int end = i + 1;
      for (; end < n; ++end) {
        // With a room of 375, items of 100 and a gap of 10, the used length grows 100, 210, 320; a
        // fourth item would need 430, so the line closes with three.
        const qreal need = used + itemGap + crossOf(sizes[size_t(end)]);
        if (need > room + kFitTolerance) break;
        used = need;
        thickness = std::max(thickness, mainOf(sizes[size_t(end)]));
      }
      // The gap goes between lines only; the first line sits directly after the section's leading
      // inset.
      if (i > 0) pos += lineGap;
      // Spread the spare room between the items; a lone item is centred.
      const int count = end - i;
      qreal lengths = 0;
      for (int k = i; k < end; ++k) lengths += crossOf(sizes[size_t(k)]);
      // In the example of 375 the spare 75 is split over two gaps of 37.5, placing items at 0,
      // 137.5 and 275. A short last line is spread the same way: two items land at 0 and 275. A
      // lone item wider than the room starts at the inset rather than before it.
      qreal at = crossBefore, gap = 0;
      if (count == 1)
        at += std::max<qreal>(0, (room - lengths) / 2);
      else
        gap = (room - lengths) / (count - 1);
      const qsizetype first = qsizetype(elements_.size());
      for (int k = i; k < end; ++k) {
        const QSizeF& sz = sizes[size_t(k)];
        elements_.push_back(CollectionViewLayoutAttributes::cell(
            IndexPath{s, k}, rectAt(pos + (thickness - mainOf(sz)) / 2, at, mainOf(sz), crossOf(sz))));
        at += crossOf(sz) + gap;
      }
      addBlock(pos, pos + thickness, first, count);
      pos += thickness;
      i = end;
    }
    // An empty section still takes up both of its insets, as this runs whether or not there were
    // lines.
    pos += vertical ? in.bottom() : in.right();

    const QSizeF footer = footerSizeForSection(s);
    sectionFooter_.push_back(-1);
    if (mainOf(footer) > 0) {
      sectionFooter_.back() = qsizetype(elements_.size());
      elements_.push_back(CollectionViewLayoutAttributes::supplementary(kElementKindSectionFooter, IndexPath{s, 0},
                                                                        rectAt(pos, 0, mainOf(footer), cross)));
      addBlock(pos, pos + mainOf(footer), sectionFooter_.back(), 1);
      pos += mainOf(footer);
    }
  }
  contentSize_ = vertical ? QSizeF(cross, pos) : QSizeF(pos, cross);
}

// Returns false when the first item has no length along the scroll direction or when not even one
// line fits within kLongestContent. Until success is certain it writes no member but
// preparedCross_, which the ordinary path sets to the same value.
bool CollectionViewFlowLayout::prepareEndless(int count) {
  CollectionView* cv = collectionView();
  const bool vertical = direction_ == ScrollDirection::Vertical;
  const auto mainOf = [vertical](const QSizeF& s) { return vertical ? s.height() : s.width(); };
  const auto crossOf = [vertical](const QSizeF& s) { return vertical ? s.width() : s.height(); };
  const auto rectAt = [vertical](qreal main, qreal cross, qreal mainLength, qreal crossLength) {
    return vertical ? QRectF(cross, main, crossLength, mainLength) : QRectF(main, cross, mainLength, crossLength);
  };
  const QSizeF size = sizeForItem(IndexPath{0, 0});
  if (mainOf(size) <= 0) return false;
  const qreal cross = crossExtent();
  preparedCross_ = vertical ? cv->width() : cv->height();
  Endless e;
  e.size = size;
  e.vertical = vertical;
  qreal pos = 0;
  const QSizeF header = headerSizeForSection(0);
  if (mainOf(header) > 0) {
    e.header = CollectionViewLayoutAttributes::supplementary(kElementKindSectionHeader, IndexPath{0, 0},
                                                             rectAt(0, 0, mainOf(header), cross));
    pos += mainOf(header);
  }
  const QMarginsF in = insetForSection(0);
  const qreal crossBefore = vertical ? in.left() : in.top();
  const qreal room = cross - crossBefore - (vertical ? in.right() : in.bottom());
  const qreal lineGap = lineSpacingForSection(0), itemGap = interitemSpacingForSection(0);
  // Line n starts at firstLine + n * pitch, so header and leading inset are counted once here and
  // item() needs no running position.
  e.firstLine = pos + (vertical ? in.top() : in.left());
  e.pitch = mainOf(size) + lineGap;
  // As many as fit, spread as in any other line; a lone item is centred.
  const qreal step = crossOf(size) + itemGap;
  // The first item needs its own length and each further one a gap as well: with room 375, items
  // of 100 and gap 10, floor(275 / 110) + 1 gives 3. Clamping happens before the conversion to
  // int, so a huge quotient cannot overflow, and it keeps at least one item per line. A step of 0
  // is kept out of the division.
  const int perLine =
      step > 0 ? int(std::clamp<qreal>(std::floor((room - crossOf(size) + kFitTolerance) / step) + 1, 1, 4096)) : 1;
  e.perLine = perLine;
  const qreal gap = perLine > 1 ? (room - perLine * crossOf(size)) / (perLine - 1) : 0;
  // All lines share these places, so a short last line fills the leading ones and is not spread
  // out again.
  for (int k = 0; k < perLine; ++k)
    e.places.push_back(perLine == 1 ? crossBefore + std::max<qreal>(0, (room - crossOf(size)) / 2)
                                   : crossBefore + k * (crossOf(size) + gap));
  const QSizeF footer = footerSizeForSection(0);
  const qreal after = (vertical ? in.bottom() : in.right()) + mainOf(footer);
  // n lines take n * pitch less one gap, which is why lineGap is added back. With lines of 100, a
  // gap of 10 and no header, footer or insets, 16777225 / 110 gives 152520 lines, ending at
  // 16777190.
  const qreal lines = std::floor((kLongestContent - e.firstLine - after + lineGap) / e.pitch);
  if (lines < 1) return false;
  // The minimum is taken in floating point because lines * perLine can exceed the range of int.
  e.count = int(std::min<qreal>(count, lines * perLine));
  const qreal linesUsed = std::ceil(qreal(e.count) / perLine);
  // The last line has no gap after it, so the one included in its pitch is taken off again.
  pos = e.firstLine + linesUsed * e.pitch - lineGap + (vertical ? in.bottom() : in.right());
  if (mainOf(footer) > 0) {
    e.footer = CollectionViewLayoutAttributes::supplementary(kElementKindSectionFooter, IndexPath{0, 0},
                                                             rectAt(pos, 0, mainOf(footer), cross));
    pos += mainOf(footer);
  }
  contentSize_ = vertical ? QSizeF(cross, pos) : QSizeF(pos, cross);
  sectionItems_.push_back(e.count);
  // Setting this last switches the queries over to the on-demand answers.
  endless_ = std::move(e);
  return true;
}

CollectionViewLayoutAttributes CollectionViewFlowLayout::Endless::item(int i) const {
  const qreal main = firstLine + qreal(i / perLine) * pitch;
  const qreal cross = places[size_t(i % perLine)];
  const QRectF frame = vertical ? QRectF(QPointF(cross, main), size) : QRectF(QPointF(main, cross), size);
  return CollectionViewLayoutAttributes::cell(IndexPath{0, i}, frame);
}

// ---- queries --------------------------------------------------------------------------------------

QList<CollectionViewLayoutAttributes> CollectionViewFlowLayout::layoutAttributesForElements(const QRectF& rect) const {
  const bool vertical = direction_ == ScrollDirection::Vertical;
  const qreal from = vertical ? rect.top() : rect.left();
  const qreal to = vertical ? rect.bottom() : rect.right();
  QList<CollectionViewLayoutAttributes> out;
  if (endless_) {
    const Endless& e = *endless_;
    // Edges count as meeting, so a header ending exactly where the rectangle starts is included;
    // lines are tested the same way.
    const auto meets = [&](const std::optional<CollectionViewLayoutAttributes>& a) {
      return a && (vertical ? a->frame.bottom() >= from && a->frame.top() <= to
                            : a->frame.right() >= from && a->frame.left() <= to);
    };
    if (meets(e.header)) out.append(*e.header);
    const qreal length = vertical ? e.size.height() : e.size.width();
    const qreal lines = std::ceil(qreal(e.count) / e.perLine);
    const qreal first = std::max<qreal>(0, std::floor((from - e.firstLine - length) / e.pitch));
    for (qreal line = first; line < lines && e.firstLine + line * e.pitch <= to; ++line) {
      if (e.firstLine + line * e.pitch + length < from) continue;
      for (int k = 0; k < e.perLine; ++k) {
        const qreal i = line * e.perLine + k;
        // The last line may be short, so its missing items are left out.
        if (i >= e.count) break;
        out.append(e.item(int(i)));
      }
    }
    if (meets(e.footer)) out.append(*e.footer);
    return out;
  }
  // Finds the first block with a reach of at least `from`; all blocks before it end too early.
  // Searching by end instead would need ends in rising order, which overlapping lines do not give.
  auto block = std::lower_bound(blocks_.begin(), blocks_.end(), from,
                                [](const Block& b, qreal v) { return b.reach < v; });
  for (; block != blocks_.end() && block->start <= to; ++block) {
    // Reach may come from an earlier, longer block, so each block's own end is checked: in the 0
    // to 100 and 60 to 80 case, a rectangle from 90 takes the first and skips the second.
    if (block->end < from) continue;
    for (qsizetype i = block->first; i < block->first + block->count; ++i) out.append(elements_[size_t(i)]);
  }
  return out;
}

std::optional<CollectionViewLayoutAttributes> CollectionViewFlowLayout::layoutAttributesForItem(
    const IndexPath& ip) const {
  if (endless_) {
    // Items beyond the count that got frames have no attributes, even though the collection view
    // counts them.
    if (ip.section != 0 || ip.item < 0 || ip.item >= endless_->count) return std::nullopt;
    return endless_->item(ip.item);
  }
  // The negative test must precede the cast to size_t, which would turn -1 into a huge index.
  if (ip.section < 0 || size_t(ip.section) >= sectionFirstItem_.size()) return std::nullopt;
  if (ip.item < 0 || ip.item >= sectionItems_[size_t(ip.section)]) return std::nullopt;
  return elements_[size_t(sectionFirstItem_[size_t(ip.section)] + ip.item)];
}

std::optional<CollectionViewLayoutAttributes> CollectionViewFlowLayout::layoutAttributesForSupplementaryView(
    const QString& kind, const IndexPath& ip) const {
  // Only the section of the index path matters here; its item is not looked at. A kind other than
  // header or footer gives no attributes in either store.
  if (endless_) {
    if (ip.section != 0) return std::nullopt;
    return kind == kElementKindSectionHeader ? endless_->header
           : kind == kElementKindSectionFooter ? endless_->footer
                                               : std::nullopt;
  }
  const std::vector<qsizetype>* index = kind == kElementKindSectionHeader   ? &sectionHeader_
                                        : kind == kElementKindSectionFooter ? &sectionFooter_
                                                                            : nullptr;
  if (!index || ip.section < 0 || size_t(ip.section) >= index->size()) return std::nullopt;
  const qsizetype i = (*index)[size_t(ip.section)];
  if (i < 0) return std::nullopt;
  return elements_[size_t(i)];
}

bool CollectionViewFlowLayout::shouldInvalidateLayoutForBoundsChange(const QRectF& newBounds) const {
  // The comparison is exact, so even a fractional change asks for a new layout. The starting value
  // of -1 matches no real size, so before the first preparation the answer is yes.
  return (direction_ == ScrollDirection::Vertical ? newBounds.width() : newBounds.height()) != preparedCross_;
}

}  // namespace platform
