#include "platform/ui/CollectionView.h"

#include <QDebug>
#include <QEvent>
#include <QVarLengthArray>

#include <algorithm>
#include <cmath>

namespace platform {

namespace {

// Rounds the edges, not the size, so neighbouring views meet without gaps or overlaps.
QRect widgetRect(const QRectF& r) {
  const int left = qRound(r.left()), top = qRound(r.top());
  return QRect(left, top, qRound(r.right()) - left, qRound(r.bottom()) - top);
}

// Widgets added to a shown parent stay hidden until shown; those added to a hidden one come
// up with it. A view handed out again in the pass that pooled it was never hidden, so
// what its data source added to it now is shown here, as showing the view would have.
void showAddedChildren(QWidget* parent) {
  for (QObject* o : parent->children()) {
    auto* child = qobject_cast<QWidget*>(o);
    if (!child || child->isWindow()) continue;
    if (!child->testAttribute(Qt::WA_WState_Hidden))
      showAddedChildren(child);
    else if (!child->testAttribute(Qt::WA_WState_ExplicitShowHide))
      child->show();
  }
}

}  // namespace

CollectionView::CollectionView(CollectionViewLayout* layout, QWidget* parent) : ScrollView(parent) {
  setCollectionViewLayout(layout);
}

CollectionView::~CollectionView() {
  if (layout_) layout_->collectionView_ = nullptr;
}

void CollectionView::setCollectionViewLayout(CollectionViewLayout* layout) {
  if (layout == layout_) return;
  if (layout_) {
    layout_->collectionView_ = nullptr;
    layout_->deleteLater();  // it may be the caller
  }
  layout_ = layout;
  if (layout_) {
    if (layout_->collectionView_ && layout_->collectionView_ != this) layout_->collectionView_->layout_ = nullptr;
    layout_->setParent(this);
    layout_->collectionView_ = this;
  }
  layoutInvalidated();
}

void CollectionView::setDataSource(CollectionViewDataSource* dataSource) {
  dataSource_ = dataSource;
  reloadData();
}

void CollectionView::setDelegate(CollectionViewDelegate* delegate) {
  delegate_ = delegate;
  setScrollViewDelegate(delegate);
  // Flow layouts read sizes and insets from the delegate.
  layoutInvalidated();
}

// ---- reuse -------------------------------------------------------------------------

QString CollectionView::poolKey(const QString& kind, const QString& identifier) {
  return kind + QChar(0x1f) + identifier;
}

void CollectionView::registerCell(const QString& identifier, std::function<CollectionViewCell*()> factory) {
  factories_.insert(poolKey(QString(), identifier),
                    [factory = std::move(factory)]() -> CollectionReusableView* { return factory ? factory() : nullptr; });
}

void CollectionView::registerSupplementaryView(const QString& kind, const QString& identifier,
                                               std::function<CollectionReusableView*()> factory) {
  factories_.insert(poolKey(kind, identifier), std::move(factory));
}

CollectionReusableView* CollectionView::dequeue(const QString& kind, const QString& identifier) {
  const QString key = poolKey(kind, identifier);
  CollectionReusableView* view = nullptr;
  auto pool = pools_.find(key);
  if (pool != pools_.end() && !pool->isEmpty()) {
    view = pool->takeLast();
    view->pooled_ = false;
  } else {
    const auto factory = factories_.constFind(key);
    if (factory != factories_.constEnd() && *factory) view = (*factory)();
    if (view) {
      view->reuseIdentifier_ = identifier;
      view->poolKey_ = key;
    } else {
      qWarning().noquote() << "CollectionView: nothing registered for" << (kind.isEmpty() ? "cell" : kind)
                           << "identifier" << identifier;
      view = kind.isEmpty() ? new CollectionViewCell : new CollectionReusableView;
    }
    view->setParent(contentView());
  }
  dequeued_.append(view);
  return view;
}

CollectionViewCell* CollectionView::dequeueReusableCell(const QString& identifier, const IndexPath&) {
  return static_cast<CollectionViewCell*>(dequeue(QString(), identifier));
}

CollectionReusableView* CollectionView::dequeueReusableSupplementaryView(const QString& kind,
                                                                         const QString& identifier,
                                                                         const IndexPath&) {
  return dequeue(kind, identifier);
}

void CollectionView::recycle(CollectionReusableView* view) {
  if (view->poolKey_.isEmpty()) {
    // Not made by a dequeue: nothing to hand it out again for.
    view->hide();
    view->deleteLater();
    return;
  }
  view->prepareForReuse();
  pool(view);
}

void CollectionView::retire(const Key& key, CollectionReusableView* view) {
  if (key.kind.isEmpty()) {
    ended_.append(key.indexPath);
    displayed_.remove(key.indexPath);  // shown again, it is told again
  }
  recycle(view);
}

// Once the pass is over: the delegate may reload or scroll, which starts a pass of its own.
void CollectionView::tellEndedItems() {
  QPointer<CollectionView> self(this);
  // Cells that came into the visible area since the last pass; the live area's margin
  // makes cells before they show, and they are not on screen yet.
  const QRectF shown = bounds();
  QList<std::pair<IndexPath, QPointer<CollectionReusableView>>> coming;
  QSet<IndexPath> displayed;
  for (auto it = live_.cbegin(); it != live_.cend(); ++it) {
    if (!it.key().kind.isEmpty() || !it->frame.intersects(shown)) continue;
    displayed.insert(it.key().indexPath);
    if (!displayed_.contains(it.key().indexPath)) coming.append({it.key().indexPath, it->view});
  }
  displayed_ = std::move(displayed);
  std::sort(coming.begin(), coming.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (const auto& [ip, view] : std::as_const(coming)) {
    CollectionViewDelegate* d = delegate_.get();
    if (!d) break;
    if (!view) continue;
    d->willDisplayCell(this, static_cast<CollectionViewCell*>(view.data()), ip);
    if (!self) return;
  }
  if (ended_.isEmpty()) return;
  QList<IndexPath> ended;
  ended.swap(ended_);
  for (const IndexPath& ip : std::as_const(ended)) {
    if (live_.contains(Key{QString(), ip})) continue;  // shown again in the same pass
    CollectionViewDelegate* d = delegate_.get();
    if (!d) return;
    d->didEndDisplayingItemAt(this, ip);
    if (!self) return;
  }
}

// A pooled view stays where it is until the end of the pass: while scrolling, most are
// handed out again in the same pass, and hiding and showing them again would cost more
// than the rest of the step.
void CollectionView::pool(CollectionReusableView* view) {
  view->pooled_ = true;
  pools_[view->poolKey_].append(view);
  if (!view->isHidden()) parked_.append(view);
}

void CollectionView::hideParked() {
  for (CollectionReusableView* view : std::as_const(parked_))
    if (view->pooled_) view->hide();
  parked_.clear();
}

// Asks the data source for the element's view. Views dequeued but not returned go back to
// their pools; a missing view is a programming error of the data source.
CollectionReusableView* CollectionView::viewFor(const CollectionViewLayoutAttributes& a) {
  CollectionViewDataSource* source = dataSource_.get();
  if (!source) return nullptr;
  dequeued_.clear();
  CollectionReusableView* view = a.isCell() ? source->cellForItemAt(this, a.indexPath)
                                            : source->viewForSupplementaryElementOfKind(this, a.kind, a.indexPath);
  for (CollectionReusableView* unused : std::as_const(dequeued_))
    if (unused != view) pool(unused);
  dequeued_.clear();
  if (view && view->pooled_) {
    // Kept by the data source from an earlier item and handed out again without a dequeue.
    pools_[view->poolKey_].removeOne(view);
    view->pooled_ = false;
  }
  if (view && liveKeys_.contains(view)) {
    qWarning() << "CollectionView: the data source handed out a view that is already shown, for"
               << a.indexPath.section << a.indexPath.item;
    view = nullptr;
  }
  if (!view) {
    if (!a.isCell()) return nullptr;  // no header is fine
    qWarning() << "CollectionView: no cell for item" << a.indexPath.section << a.indexPath.item;
    view = new CollectionViewCell;
  }
  if (view->parentWidget() != contentView()) view->setParent(contentView());
  return view;
}

void CollectionView::place(CollectionReusableView* view, const CollectionViewLayoutAttributes& a) {
  view->setGeometry(widgetRect(a.frame));
  view->applyLayoutAttributes(a);
}

// ---- data and layout passes ---------------------------------------------------------------

void CollectionView::reloadData() {
  dataDirty_ = true;
  recycleAll_ = true;
  setNeedsLayout();
}

void CollectionView::reloadItems(const QList<IndexPath>& indexPaths) {
  if (indexPaths.isEmpty()) return;
  for (const IndexPath& ip : indexPaths) itemsToReload_.insert(ip);
  dataDirty_ = true;
  setNeedsLayout();
}

void CollectionView::layoutInvalidated() {
  layoutDirty_ = true;
  setNeedsLayout();
}

void CollectionView::setNeedsLayout() {
  if (layoutPosted_) return;
  layoutPosted_ = true;
  QMetaObject::invokeMethod(
      this,
      [this] {
        layoutPosted_ = false;
        layoutIfNeeded();
      },
      Qt::QueuedConnection);
}

int CollectionView::numberOfSections() {
  layoutIfNeeded();
  return int(counts_.size());
}

int CollectionView::numberOfItemsInSection(int section) {
  layoutIfNeeded();
  return section >= 0 && section < counts_.size() ? counts_[section] : 0;
}

void CollectionView::layoutIfNeeded() {
  if (inLayout_) return;
  // A view resized while hidden hears of it only when shown: its new size counts already.
  invalidateForBounds();
  inLayout_ = true;
  QPointer<CollectionView> self(this);
  if (dataDirty_) {
    dataDirty_ = false;
    QList<int> counts;
    if (CollectionViewDataSource* source = dataSource_.get()) {
      const int sections = std::max(0, source->numberOfSections(this));
      counts.reserve(sections);
      for (int s = 0; s < sections; ++s) counts.append(std::max(0, source->numberOfItemsInSection(this, s)));
    }
    if (counts != counts_) recycleAll_ = true;  // items came or went: nothing shown can be trusted
    counts_ = std::move(counts);
    layoutDirty_ = true;
  }
  if (layoutDirty_ && layout_) {
    layoutDirty_ = false;
    layout_->prepare();
    placeHeaderView();
    setContentSize(layout_->collectionViewContentSize());
    // Content that shrank under the offset pulls the offset back into range.
    const QPointF kept = offsetKeptInRange(contentOffset());
    if (kept != contentOffset()) setContentOffset(kept);
    if (!self) return;
  }
  if (recycleAll_) {
    recycleAll_ = false;
    itemsToReload_.clear();
    for (auto it = live_.cbegin(); it != live_.cend(); ++it) retire(it.key(), it->view);
    live_.clear();
    liveKeys_.clear();
  } else if (!itemsToReload_.isEmpty()) {
    for (const IndexPath& ip : std::as_const(itemsToReload_)) {
      const auto it = live_.find(Key{QString(), ip});
      if (it == live_.end()) continue;
      liveKeys_.remove(it->view);
      retire(it.key(), it->view);
      live_.erase(it);
    }
    itemsToReload_.clear();
  }
  updateLiveViews();
  if (!self) return;
  hideParked();
  inLayout_ = false;
  tellEndedItems();
}

QRectF CollectionView::liveRect() const {
  const qreal mx = width() * kLiveMargin, my = height() * kLiveMargin;
  return bounds().adjusted(-mx, -my, mx, my);
}

void CollectionView::updateLiveViews() {
  if (!layout_) return;
  std::optional<Anchor> anchor;
  QPointer<CollectionView> self(this);
  for (int pass = 0; pass < kMostMeasuringPasses; ++pass) {
    const QList<CollectionViewLayoutAttributes> wanted = attributesIn(liveRect());
    if (pass == 0) anchor = anchorIn(wanted);
    const quint64 mark = ++mark_;
    bool resized = false;
    QVarLengthArray<qsizetype, 64> entering;
    for (qsizetype i = 0; i < wanted.size(); ++i) {
      const CollectionViewLayoutAttributes& a = wanted[i];
      const auto it = live_.find(Key{a.kind, a.indexPath});
      if (it == live_.end()) {
        entering.append(i);
        continue;
      }
      it->mark = mark;
      // A view that stayed is measured again after a new preparation (a new width).
      if (layout_->shouldMeasure(a)) {
        CollectionViewLayoutAttributes measured = a;
        if (measure(it->view, measured)) resized = true;
        if (measured.frame != it->frame) {
          it->frame = measured.frame;
          place(it->view, measured);
        }
      } else if (it->frame != a.frame) {
        it->frame = a.frame;
        place(it->view, a);
      }
    }
    // Leaving views go to their pools first, so the entering ones can reuse them.
    for (auto it = live_.begin(); it != live_.end();) {
      if (it->mark == mark) {
        ++it;
        continue;
      }
      liveKeys_.remove(it->view);
      retire(it.key(), it->view);
      it = live_.erase(it);
    }
    for (const qsizetype i : entering) {
      CollectionViewLayoutAttributes a = wanted[i];
      const Key key{a.kind, a.indexPath};
      if (live_.contains(key)) continue;  // the layout named it twice
      CollectionReusableView* view = viewFor(a);
      if (!self) return;
      if (!view) continue;
      if (measure(view, a)) resized = true;
      live_.insert(key, Live{view, a.frame, mark});
      liveKeys_.insert(view, key);
      place(view, a);
      if (view->isHidden())
        view->show();
      else
        showAddedChildren(view);
    }
    // Measured elements moved the ones after them: place everything again.
    if (!resized) return;
    sizesChanged(anchor);
  }
}

bool CollectionView::measure(CollectionReusableView* view, CollectionViewLayoutAttributes& a) {
  if (!layout_ || !layout_->shouldMeasure(a)) return false;
  const CollectionViewLayoutAttributes preferred = view->preferredLayoutAttributesFitting(a);
  if (!layout_->applyPreferredAttributes(preferred)) return false;
  a.frame.setSize(preferred.frame.size());
  return true;
}

bool CollectionView::measureIn(const QRectF& rect) {
  if (!layout_) return false;
  const QList<CollectionViewLayoutAttributes> shown = attributesIn(rect);
  std::optional<Anchor> anchor;
  bool resized = false;
  const bool nested = inLayout_;
  inLayout_ = true;
  QPointer<CollectionView> self(this);
  for (CollectionViewLayoutAttributes a : shown) {
    if (!layout_->shouldMeasure(a)) continue;
    if (!anchor) anchor = anchorIn(attributesIn(bounds()));
    const auto live = live_.constFind(Key{a.kind, a.indexPath});
    // An element not shown yet gets a view for the measure only, which goes back to its pool.
    CollectionReusableView* view = live != live_.constEnd() ? live->view : viewFor(a);
    if (!self) return false;
    if (!view) continue;
    if (measure(view, a)) resized = true;
    if (live == live_.constEnd()) recycle(view);
  }
  if (resized) sizesChanged(anchor);
  hideParked();
  inLayout_ = nested;
  return resized;
}

std::optional<CollectionView::Anchor> CollectionView::anchorIn(
    const QList<CollectionViewLayoutAttributes>& attributes) const {
  const QRectF shown = bounds();
  for (const CollectionViewLayoutAttributes& a : attributes)
    if (a.frame.intersects(shown)) return Anchor{Key{a.isCell() ? QString() : a.kind, a.indexPath}, a.frame.topLeft()};
  return std::nullopt;
}

std::optional<QRectF> CollectionView::frameOf(const Key& key) const {
  if (!layout_) return std::nullopt;
  const auto a = key.kind.isEmpty() ? layout_->layoutAttributesForItem(key.indexPath)
                                    : layout_->layoutAttributesForSupplementaryView(key.kind, key.indexPath);
  if (!a) return std::nullopt;
  return mirrored() ? mirror(a->frame) : a->frame;
}

void CollectionView::sizesChanged(const std::optional<Anchor>& anchor) {
  const bool inRange = clampedOffset(contentOffset()) == contentOffset();
  setContentSize(layout_->collectionViewContentSize());
  if (anchor)
    if (const std::optional<QRectF> now = frameOf(anchor->key)) shiftContentOffset(now->topLeft() - anchor->topLeft);
  // Content that shrank below the end pulls the offset back, as it does after a reload.
  if (inRange) shiftContentOffset(clampedOffset(contentOffset()) - contentOffset());
  if (scrollTarget_) {
    const std::optional<QRectF> target = frameOf(Key{QString(), scrollTarget_->indexPath});
    if (isAnimatingOffset() && target)
      retargetOffsetAnimation(offsetShowing(*target, scrollTarget_->position));
    else
      scrollTarget_.reset();
  }
}

void CollectionView::placeHeaderView() {
  if (!headerView_) return;
  const QMarginsF in = contentInset();
  headerView_->setGeometry(0, 0, std::max(0, qRound(width() - in.left() - in.right())), headerView_->height());
}

void CollectionView::setHeaderView(QWidget* view) {
  if (view == headerView_) return;
  delete headerView_;
  headerView_ = view;
  if (view) {
    view->setParent(contentView());
    view->show();
  }
  layoutInvalidated();
}

void CollectionView::remeasureItem(const IndexPath& indexPath) {
  layoutIfNeeded();
  if (!layout_ || inLayout_) return;
  layout_->invalidateMeasurement(QString(), indexPath);
  const auto live = live_.constFind(Key{QString(), indexPath});
  if (live == live_.constEnd()) return;  // measured when it is next placed
  std::optional<CollectionViewLayoutAttributes> a = layoutAttributesForItem(indexPath);
  if (!a) return;
  const std::optional<Anchor> anchor = anchorIn(attributesIn(bounds()));
  if (!measure(live->view, *a)) return;
  inLayout_ = true;
  QPointer<CollectionView> self(this);
  sizesChanged(anchor);
  updateLiveViews();
  if (!self) return;
  hideParked();
  inLayout_ = false;
  tellEndedItems();
}

void CollectionView::invalidateForBounds() {
  if (layout_ && layout_->shouldInvalidateLayoutForBoundsChange(bounds())) layoutDirty_ = true;
}

void CollectionView::contentOffsetDidChange() {
  if (inLayout_) return;  // the pass that moved the offset updates the views itself
  invalidateForBounds();
  layoutIfNeeded();
}

void CollectionView::contentInsetDidChange() {
  // Insets change the room across the scroll direction.
  layoutDirty_ = true;
  layoutIfNeeded();
}

void CollectionView::resizeEvent(QResizeEvent* e) {
  ScrollView::resizeEvent(e);
  invalidateForBounds();
  layoutIfNeeded();
}

void CollectionView::showEvent(QShowEvent* e) {
  ScrollView::showEvent(e);
  layoutIfNeeded();
}

void CollectionView::changeEvent(QEvent* e) {
  ScrollView::changeEvent(e);
  if (e->type() == QEvent::LayoutDirectionChange) {
    // Every frame may flip: place everything again.
    for (Live& l : live_) l.frame = QRectF();
    setNeedsLayout();
  }
}

// ---- geometry -------------------------------------------------------------------------

bool CollectionView::mirrored() const {
  return layout_ && layout_->flipsHorizontallyInOppositeLayoutDirection() &&
         layoutDirection() != layout_->developmentLayoutDirection();
}

QRectF CollectionView::mirror(const QRectF& r) const {
  const qreal w = std::max(contentSize().width(), width() - contentInset().left() - contentInset().right());
  return QRectF(w - r.x() - r.width(), r.y(), r.width(), r.height());
}

bool CollectionView::isValid(const CollectionViewLayoutAttributes& a) const {
  const IndexPath& ip = a.indexPath;
  if (ip.section < 0 || ip.section >= counts_.size()) return false;
  return !a.isCell() || (ip.item >= 0 && ip.item < counts_[ip.section]);
}

QList<CollectionViewLayoutAttributes> CollectionView::attributesIn(const QRectF& rect) const {
  const bool flip = mirrored();
  QList<CollectionViewLayoutAttributes> all = layout_->layoutAttributesForElements(flip ? mirror(rect) : rect);
  QList<CollectionViewLayoutAttributes> out;
  out.reserve(all.size());
  for (CollectionViewLayoutAttributes& a : all) {
    if (!isValid(a)) continue;
    if (flip) a.frame = mirror(a.frame);
    if (a.frame.intersects(rect)) out.append(std::move(a));
  }
  return out;
}

// ---- queries --------------------------------------------------------------------------------

QList<CollectionViewCell*> CollectionView::visibleCells() {
  layoutIfNeeded();
  QList<std::pair<IndexPath, CollectionViewCell*>> found;
  const QRectF shown = bounds();
  for (auto it = live_.cbegin(); it != live_.cend(); ++it)
    if (it.key().kind.isEmpty() && it->frame.intersects(shown))
      found.append({it.key().indexPath, static_cast<CollectionViewCell*>(it->view)});
  std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  QList<CollectionViewCell*> cells;
  cells.reserve(found.size());
  for (const auto& f : found) cells.append(f.second);
  return cells;
}

QList<IndexPath> CollectionView::indexPathsForVisibleItems() {
  layoutIfNeeded();
  QList<IndexPath> paths;
  const QRectF shown = bounds();
  for (auto it = live_.cbegin(); it != live_.cend(); ++it)
    if (it.key().kind.isEmpty() && it->frame.intersects(shown)) paths.append(it.key().indexPath);
  std::sort(paths.begin(), paths.end());
  return paths;
}

CollectionViewCell* CollectionView::cellForItem(const IndexPath& indexPath) {
  layoutIfNeeded();
  return static_cast<CollectionViewCell*>(live_.value(Key{QString(), indexPath}).view);
}

std::optional<IndexPath> CollectionView::indexPathForCell(const CollectionReusableView* cell) {
  layoutIfNeeded();
  const auto it = liveKeys_.constFind(cell);
  if (it == liveKeys_.constEnd() || !it->kind.isEmpty()) return std::nullopt;
  return it->indexPath;
}

CollectionReusableView* CollectionView::supplementaryView(const QString& kind, const IndexPath& indexPath) {
  layoutIfNeeded();
  return live_.value(Key{kind, indexPath}).view;
}

std::optional<IndexPath> CollectionView::indexPathForItemAt(const QPointF& contentPoint) {
  layoutIfNeeded();
  if (!layout_) return std::nullopt;
  const QRectF probe(contentPoint - QPointF(0.5, 0.5), QSizeF(1, 1));
  std::optional<IndexPath> hit;
  for (const CollectionViewLayoutAttributes& a : attributesIn(probe))
    if (a.isCell() && a.frame.contains(contentPoint)) hit = a.indexPath;  // the last one is on top
  return hit;
}

std::optional<CollectionViewLayoutAttributes> CollectionView::layoutAttributesForItem(const IndexPath& indexPath) {
  layoutIfNeeded();
  if (!layout_) return std::nullopt;
  auto a = layout_->layoutAttributesForItem(indexPath);
  if (!a || !isValid(*a)) return std::nullopt;
  if (mirrored()) a->frame = mirror(a->frame);
  return a;
}

std::optional<CollectionViewLayoutAttributes> CollectionView::layoutAttributesForSupplementaryElement(
    const QString& kind, const IndexPath& indexPath) {
  layoutIfNeeded();
  if (!layout_) return std::nullopt;
  auto a = layout_->layoutAttributesForSupplementaryView(kind, indexPath);
  if (!a || !isValid(*a)) return std::nullopt;
  if (mirrored()) a->frame = mirror(a->frame);
  return a;
}

namespace {

// The offset along one axis that shows the span [start, end] of an item in a view `length`
// long: at the leading edge, centred or at the trailing edge (insets kept clear), or, with
// no choice, the least move that shows all of it.
enum class Place { Nearest, Leading, Centre, Trailing };
qreal axisOffsetShowing(qreal offset, qreal start, qreal end, qreal length, qreal before, qreal after, Place place) {
  switch (place) {
    case Place::Leading:
      return start - before;
    case Place::Centre:
      return (start + end) / 2 - length / 2;
    case Place::Trailing:
      return end + after - length;
    case Place::Nearest:
      break;
  }
  if (start - before < offset) return start - before;
  if (end + after > offset + length) return end + after - length;
  return offset;
}

}  // namespace

QPointF CollectionView::offsetShowing(const QRectF& f, ScrollPosition position) const {
  const QMarginsF in = contentInset();
  const auto choice = [position](ScrollPositionFlag leading, ScrollPositionFlag centre, ScrollPositionFlag trailing) {
    return position & leading ? Place::Leading
           : position & centre ? Place::Centre
           : position & trailing ? Place::Trailing
                                 : Place::Nearest;
  };
  return clampedOffset(QPointF(
      axisOffsetShowing(contentOffset().x(), f.left(), f.right(), width(), in.left(), in.right(),
                                choice(ScrollLeft, ScrollCenteredHorizontally, ScrollRight)),
      axisOffsetShowing(contentOffset().y(), f.top(), f.bottom(), height(), in.top(), in.bottom(),
                                choice(ScrollTop, ScrollCenteredVertically, ScrollBottom))));
}

void CollectionView::scrollToItem(const IndexPath& indexPath, ScrollPosition position, bool animated) {
  QPointF target;
  QPointer<CollectionView> self(this);
  // Where the item will stand depends on the sizes of what will be shown with it.
  for (int pass = 0; pass < kMostMeasuringPasses; ++pass) {
    const auto a = layoutAttributesForItem(indexPath);
    if (!a) return;
    target = offsetShowing(a->frame, position);
    if (!measureIn(QRectF(target, QSizeF(size())))) break;
    if (!self) return;
  }
  scrollTarget_.reset();
  setContentOffset(target, animated);
  // Rows measured on the way move the item: the animation follows it.
  if (animated && isAnimatingOffset()) scrollTarget_ = ScrollTarget{indexPath, position};
}

void CollectionView::tapped(const QPointF& viewPoint) {
  const auto ip = indexPathForItemAt(contentPointFromViewPoint(viewPoint));
  if (!ip) return;
  if (CollectionViewDelegate* d = delegate_.get()) d->didSelectItemAt(this, *ip);
}

}  // namespace platform
