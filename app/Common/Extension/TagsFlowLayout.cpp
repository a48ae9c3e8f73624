/*
 * Rewrites the horizontal positions of the cells that the base flow layout returns, and leaves
 * their vertical positions alone, since those decide where rows begin. A first pass packs each row
 * to the left and records its extent; centring adds a second pass that needs those extents. Right
 * alignment uses the left-packed frames and differs only in the reported layout direction.
 */
#include "Common/Extension/TagsFlowLayout.h"

#include <algorithm>
#include <vector>

#include "platform/ui/CollectionView.h"

using platform::CollectionViewLayoutAttributes;

std::optional<TagsFlowLayout::LayoutAlignment> TagsFlowLayout::alignmentFromRawValue(int raw) {
  // The range must match the enum's values 0 to 2, as the cast below accepts other integers too.
  if (raw < 0 || raw > 2) return std::nullopt;
  return LayoutAlignment(raw);
}

TagsFlowLayout::TagsFlowLayout(LayoutAlignment alignment, QObject* parent)
    : CollectionViewFlowLayout(parent), alignment_(alignment) {}

void TagsFlowLayout::setAlignment(LayoutAlignment alignment) {
  alignment_ = alignment;
  invalidateLayout();
}

Qt::LayoutDirection TagsFlowLayout::developmentLayoutDirection() const {
  return alignment_ == LayoutAlignment::right ? Qt::RightToLeft : Qt::LeftToRight;
}

QList<CollectionViewLayoutAttributes> TagsFlowLayout::layoutAttributesForElements(const QRectF& rect) const {
  // The flow layout hands out copies: its own frames stay as they are.
  QList<CollectionViewLayoutAttributes> attributes = CollectionViewFlowLayout::layoutAttributesForElements(rect);
  const qreal left = sectionInset().left();
  const qreal gap = minimumInteritemSpacing();

  // Left-aligned rows. A cell whose top is at or below the bottom of everything so far
  // starts a row.
  struct Row {
    qreal start;
    qreal end;
  };
  std::vector<Row> rows;
  qreal x = left;
  // Starting below zero lets a first cell at top 0 open a row, which rows.back() relies on.
  qreal rowBottom = -1;
  for (CollectionViewLayoutAttributes& a : attributes) {
    if (!a.isCell()) continue;
    // After a cell from 0 to 30, one with its top at 10 stays in the row and one at 40 starts the
    // next.
    if (a.frame.top() >= rowBottom) {
      x = left;
      rows.push_back(Row{left, 0});
    }
    a.frame.moveLeft(x);
    x += a.frame.width() + gap;
    rowBottom = std::max(rowBottom, a.frame.bottom());
    rows.back().end = x - gap;
  }

  if (alignment_ == LayoutAlignment::center) {
    // The same rows, each moved by half its spare room.
    const qreal width = collectionView() ? collectionView()->width() : 0;
    size_t row = 0;
    x = left;
    rowBottom = -1;
    for (CollectionViewLayoutAttributes& a : attributes) {
      if (!a.isCell()) continue;
      // The first pass changed no vertical position, so the breaks fall at the same cells and
      // `row` stays in step.
      if (a.frame.top() >= rowBottom && row < rows.size()) {
        const qreal rowWidth = rows[row].end - rows[row].start;
        // The left inset is taken off both sides: with width 320, inset 10 and a row 200 wide, x
        // is 10 + 100 * 0.5 = 60, leaving 60 on each side.
        x = left + (width - left - rowWidth - left) * 0.5;
        ++row;
      }
      a.frame.moveLeft(x);
      x += a.frame.width() + gap;
      rowBottom = std::max(rowBottom, a.frame.bottom());
    }
  }
  return attributes;
}
