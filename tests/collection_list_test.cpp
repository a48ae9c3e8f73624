// The collection view as a one-column list: rows as high as their cells say for the
// width, measured only when they come into view, under a header view; one row measured
// again alone; scrolling a row to the bottom exactly; what the user sees kept in place
// while rows above it are measured; and the grouped form with section header views.
#include <gtest/gtest.h>

#include <QApplication>

#include <map>

#include "platform/foundation/Scheduler.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/CollectionViewListLayout.h"

#include "support/DrainEvents.h"
#include "support/QtPrinters.h"

using namespace platform;

namespace {

// A row whose height for a width comes from its item: `lines` lines of 20 points at a
// width of 390, more as the row narrows. Measures are counted.
class RowCell : public CollectionViewCell {
 public:
  bool hasHeightForWidth() const override { return true; }
  // The products are taken first and the division truncates, so three lines at 358 give 20 + 23400
  // / 358 = 85. Taking the larger of 1 and the width keeps a zero width from dividing by zero.
  int heightForWidth(int width) const override {
    ++measures;
    return 20 + lines * 20 * 390 / std::max(1, width);
  }
  int lines = 1;
  IndexPath shown;
  // Mutable because heightForWidth is const and still has to count its calls.
  mutable int measures = 0;
};

class SectionHeader : public CollectionReusableView {};

class ListSource : public CollectionViewDataSource, public CollectionViewDelegateFlowLayout {
 public:
  // One entry per section. A section past the end counts as empty, because QList::value then
  // returns 0.
  QList<int> counts{1000};
  std::map<int, int> lines;  // item of section 0 -> lines
  int cellCalls = 0;
  std::optional<qreal> headerHeight;
  std::optional<QMarginsF> inset;

  // Heights at a width of 390 repeat as 40, 60, 80, 100, so four rows in a row take 280 points.
  static int defaultLines(int item) { return 1 + item % 4; }
  // An override holds for section 0 alone; the same item number in another section keeps its
  // default.
  int linesOf(const IndexPath& ip) const {
    const auto it = lines.find(ip.item);
    return ip.section == 0 && it != lines.end() ? it->second : defaultLines(ip.item);
  }

  int numberOfSections(CollectionView*) override { return int(counts.size()); }
  int numberOfItemsInSection(CollectionView*, int section) override { return counts.value(section); }
  CollectionViewCell* cellForItemAt(CollectionView* cv, const IndexPath& ip) override {
    ++cellCalls;
    auto* cell = cv->dequeueReusableCell<RowCell>("row", ip);
    // Both fields are set on every request, since a dequeued cell may still carry the values of an
    // earlier row.
    cell->lines = linesOf(ip);
    cell->shown = ip;
    return cell;
  }
  CollectionReusableView* viewForSupplementaryElementOfKind(CollectionView* cv, const QString& kind,
                                                            const IndexPath& ip) override {
    return cv->dequeueReusableSupplementaryView(kind, "header", ip);
  }
  std::optional<QSizeF> referenceSizeForHeaderInSection(CollectionView*, CollectionViewLayout*, int) override {
    if (!headerHeight) return std::nullopt;
    return QSizeF(0, *headerHeight);
  }
  std::optional<QMarginsF> insetForSectionAt(CollectionView*, CollectionViewLayout*, int) override { return inset; }
};

// A list in a shown window of the phone's size.
class ListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window_.resize(390, 600);
    layout_ = new CollectionViewListLayout;
    // At the widths used here no row of these tests is 87 high, so an estimated height can't be
    // mistaken for a measured one.
    layout_->setEstimatedRowHeight(87);
    cv_ = new CollectionView(layout_, &window_);
    cv_->setGeometry(0, 0, 390, 600);
    cv_->registerCell<RowCell>("row");
    cv_->registerSupplementaryView<SectionHeader>(kElementKindSectionHeader, "header");
    cv_->setDataSource(&source_);
    cv_->setDelegate(&source_);
    window_.show();
    // Runs the first layout pass now, so each test starts with rows already built and measured.
    cv_->layoutIfNeeded();
  }

  // Works out the expected height from the source rather than from the cell, with the same integer
  // division as RowCell. The width must not be zero.
  static int heightOf(const ListSource& s, const IndexPath& ip, int width = 390) {
    return 20 + s.linesOf(ip) * 20 * 390 / width;
  }
  // The item comes first and the section second, the reverse of IndexPath. The item must exist, as
  // the result is dereferenced unchecked.
  QRectF frameOf(int item, int section = 0) { return cv_->layoutAttributesForItem({section, item})->frame; }
  // Hidden cells under the content view are counted too, and the counters are never reset, so
  // compare two totals rather than reading one.
  int totalMeasures() {
    int n = 0;
    for (RowCell* c : cv_->contentView()->findChildren<RowCell*>()) n += c->measures;
    return n;
  }
  // Every visible cell shows its item at its own height, directly under the one before.
  void expectVisibleRowsMeasuredAndStacked() {
    const QList<IndexPath> visible = cv_->indexPathsForVisibleItems();
    // A failed ASSERT returns from this helper only; the calling test goes on.
    ASSERT_FALSE(visible.isEmpty());
    for (const IndexPath& ip : visible) {
      SCOPED_TRACE(ip.item);
      auto* cell = static_cast<RowCell*>(cv_->cellForItem(ip));
      ASSERT_TRUE(cell);
      EXPECT_EQ(cell->shown, ip);
      EXPECT_EQ(cell->height(), heightOf(source_, ip));
      EXPECT_EQ(frameOf(ip.item).height(), heightOf(source_, ip));
      // The row before the first visible one may still have an estimated height, so only visible
      // neighbours are compared.
      if (ip.item > 0 && visible.contains(IndexPath{0, ip.item - 1})) {
        EXPECT_EQ(frameOf(ip.item).top(), frameOf(ip.item - 1).bottom());
      }
    }
  }

  QWidget window_;
  ListSource source_;
  CollectionViewListLayout* layout_;
  CollectionView* cv_;
};

TEST_F(ListTest, OnlyTheRowsInViewAreBuiltAndMeasuredTheRestCountAsEstimated) {
  expectVisibleRowsMeasuredAndStacked();
  // The live area reaches an eighth of the height past the bottom: 675 points of rows.
  EXPECT_LE(layout_->measuredCount(), 14);
  EXPECT_EQ(source_.cellCalls, layout_->measuredCount());
  // This sum holds only if the measured rows are the first ones, without gaps. With eleven of them
  // it would be 740 + 989 * 87 = 86783.
  qreal measured = 0;
  for (int i = 0; i < layout_->measuredCount(); ++i) measured += heightOf(source_, {0, i});
  EXPECT_EQ(cv_->contentSize().height(), measured + (1000 - layout_->measuredCount()) * 87);
  EXPECT_EQ(frameOf(999).height(), 87);
  EXPECT_EQ(cv_->contentSize().width(), 390);
}

TEST_F(ListTest, AHeaderViewSitsAboveTheRows) {
  auto* header = new QWidget;
  // The width of 10 is there to be overridden: the header must be stretched to 390 while its
  // height of 98 is kept.
  header->resize(10, 98);
  cv_->setHeaderView(header);
  cv_->layoutIfNeeded();
  EXPECT_EQ(header->parentWidget(), cv_->contentView());
  EXPECT_EQ(header->geometry(), QRect(0, 0, 390, 98));
  EXPECT_TRUE(header->isVisible());
  EXPECT_EQ(frameOf(0).top(), 98);
  expectVisibleRowsMeasuredAndStacked();
}

TEST_F(ListTest, ScrollingARowToTheBottomMeasuresWhatWillShowAndEndsExactly) {
  // Both runs share one view, so the animated one starts at the end of the list and travels back
  // up to row 500.
  for (const bool animated : {false, true}) {
    SCOPED_TRACE(animated);
    const int item = animated ? 500 : 999;
    platform::ScopedVirtualTime time;
    cv_->scrollToItem({0, item}, CollectionView::ScrollBottom, animated);
    if (animated) time.scheduler.advance(400);
    cv_->layoutIfNeeded();
    EXPECT_EQ(frameOf(item).bottom(), cv_->contentOffset().y() + 600);
    expectVisibleRowsMeasuredAndStacked();
    // An animated scroll passes over the rows on its way, so the bound is checked for the jump
    // alone.
    if (!animated) {
      EXPECT_LE(layout_->measuredCount(), 40) << "only rows near the two places";
    }
  }
}

// Scrolling up from the end measures rows above the visible ones: what the user sees must
// not move except by the scroll itself.
TEST_F(ListTest, RowsMeasuredAboveTheViewDoNotMoveWhatTheUserSees) {
  cv_->scrollToItem({0, 999}, CollectionView::ScrollBottom, false);
  cv_->layoutIfNeeded();
  for (int step = 0; step < 60; ++step) {
    // This takes the last visible row: a height corrected in any row above it shifts its frame, so
    // it notices them all.
    const IndexPath top = cv_->indexPathsForVisibleItems().constLast();
    const qreal before = frameOf(top.item).top() - cv_->contentOffset().y();
    cv_->setContentOffset(cv_->contentOffset() - QPointF(0, 37));
    // If a row above shrinks from 87 to 40, this frame and the offset must both drop by 47,
    // leaving just the 37 points of the scroll between them.
    ASSERT_EQ(frameOf(top.item).top() - cv_->contentOffset().y(), before + 37) << "step " << step;
  }
  expectVisibleRowsMeasuredAndStacked();
}

TEST_F(ListTest, OneRowMeasuredAgainMovesTheRowsBelowItAndNothingElse) {
  const QRectF third = frameOf(3);
  const QRectF fourth = frameOf(4);
  const int calls = source_.cellCalls;
  const int measuresBefore = totalMeasures();
  auto* cell = static_cast<RowCell*>(cv_->cellForItem({0, 3}));
  // The shown cell is changed along with the source because remeasuring asks the existing cell,
  // not the data source. Row 3 grows from 100 to 200, so row 4 moves from 280 to 380.
  cell->lines = 9;
  source_.lines[3] = 9;
  cv_->remeasureItem({0, 3});
  EXPECT_EQ(totalMeasures(), measuresBefore + 1);
  EXPECT_EQ(source_.cellCalls, calls) << "no reload";
  EXPECT_EQ(frameOf(3).height(), heightOf(source_, {0, 3}));
  EXPECT_EQ(frameOf(3).top(), third.top());
  EXPECT_EQ(frameOf(4).top(), fourth.top() + frameOf(3).height() - third.height());
  EXPECT_EQ(cell->height(), heightOf(source_, {0, 3}));
  // The widget has to move as well as its layout frame; widget positions are whole numbers, hence
  // the rounding.
  EXPECT_EQ(cv_->cellForItem({0, 4})->y(), qRound(frameOf(4).top()));

  // A row not in view is measured when it next comes into view.
  source_.lines[900] = 7;
  cv_->remeasureItem({0, 900});
  EXPECT_EQ(source_.cellCalls, calls);
  cv_->scrollToItem({0, 900}, CollectionView::ScrollTop, false);
  // No layout pass is requested here: the scroll itself must have measured the row, now 160 high
  // instead of 40.
  EXPECT_EQ(frameOf(900).height(), heightOf(source_, {0, 900}));
}

TEST_F(ListTest, AReloadAtTheSameWidthKeepsMeasuredHeightsAsEstimatesAndANewWidthForgetsThem) {
  cv_->scrollToItem({0, 999}, CollectionView::ScrollBottom, false);
  cv_->layoutIfNeeded();
  const QSizeF size = cv_->contentSize();
  const QPointF offset = cv_->contentOffset();
  cv_->reloadData();
  cv_->layoutIfNeeded();
  // Had the reload gone back to estimates of 87, the total height would differ.
  EXPECT_EQ(cv_->contentSize(), size);
  EXPECT_EQ(cv_->contentOffset(), offset);
  expectVisibleRowsMeasuredAndStacked();

  cv_->setGeometry(0, 0, 300, 600);
  cv_->layoutIfNeeded();
  for (const IndexPath& ip : cv_->indexPathsForVisibleItems()) {
    SCOPED_TRACE(ip.item);
    EXPECT_EQ(frameOf(ip.item).height(), heightOf(source_, ip, 300));
    EXPECT_EQ(frameOf(ip.item).width(), 300);
  }
  // Row 0 was measured as 40 at the old width, which says nothing about a width of 300.
  EXPECT_EQ(frameOf(0).height(), 87) << "a row out of view is estimated again";
}

TEST_F(ListTest, AGroupedListHasSectionHeadersInsetsAndSpacing) {
  source_.counts = {2, 3};
  source_.headerHeight = 30;
  source_.inset = QMarginsF(16, 8, 16, 12);
  layout_->setRowSpacing(5);
  cv_->reloadData();
  cv_->layoutIfNeeded();
  const auto header = [&](int s) {
    return cv_->layoutAttributesForSupplementaryElement(kElementKindSectionHeader, {s, 0})->frame;
  };
  // The side insets leave 390 - 32 = 358 points, so h0 is 41 and h1 is 63, which puts the second
  // header at 159.
  const int h0 = heightOf(source_, {0, 0}, 358), h1 = heightOf(source_, {0, 1}, 358);
  EXPECT_EQ(header(0), QRectF(0, 0, 390, 30));
  EXPECT_EQ(frameOf(0, 0), QRectF(16, 38, 358, h0));
  EXPECT_EQ(frameOf(1, 0), QRectF(16, 38 + h0 + 5, 358, h1));
  const qreal second = 38 + h0 + 5 + h1 + 12;
  EXPECT_EQ(header(1), QRectF(0, second, 390, 30));
  EXPECT_EQ(frameOf(0, 1).top(), second + 38);
  EXPECT_TRUE(cv_->supplementaryView(kElementKindSectionHeader, {1, 0}));
  qreal rows = 0;
  for (int i = 0; i < 3; ++i) rows += heightOf(source_, {1, i}, 358);
  // Spacing lies between rows, not after the last: two gaps for three rows. In numbers, 159 + 38 +
  // 189 + 10 + 12 = 408.
  EXPECT_EQ(cv_->contentSize().height(), second + 38 + rows + 2 * 5 + 12);

  // A fixed height takes over from measuring without a reload; this row was 63 high before.
  layout_->setRowHeight(50);
  cv_->layoutIfNeeded();
  EXPECT_EQ(frameOf(1, 1).height(), 50);
}

}  // namespace
