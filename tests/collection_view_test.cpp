// The collection view: which cells exist as widgets while scrolling, reuse, reloads, the
// flow layout's frames, mirroring, hit testing, scrolling to items, and the pointer: taps,
// drags, flicks, the wheel, buttons inside cells and nested scroll areas; the pager: paging,
// a pan refused before it begins beside the back swipe, cells coming into view, and the
// endless count.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QWheelEvent>
#include <QtTest/qtestspontaneevent.h>

#include <algorithm>
#include <map>
#include <memory>
#include <set>

#include "platform/foundation/Scheduler.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/CollectionViewFlowLayout.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"

#include "support/DrainEvents.h"
#include "support/Pointer.h"
#include "support/QtPrinters.h"

namespace platform {
inline void PrintTo(const IndexPath& ip, std::ostream* os) { *os << '[' << ip.section << ", " << ip.item << ']'; }
}  // namespace platform

using namespace platform;

namespace {

// A cell showing "section.item", counting how often it went back to its pool.
class TextCell : public CollectionViewCell {
 public:
  TextCell() {
    label = new QLabel(this);
    label->setTextFormat(Qt::PlainText);
  }
  void prepareForReuse() override {
    ++reuses;
    label->clear();
  }
  QLabel* label;
  int reuses = 0;
};

class HeaderView : public CollectionReusableView {
 public:
  QString text;
};

QString textFor(const IndexPath& ip) { return QStringLiteral("%1.%2").arg(ip.section).arg(ip.item); }

// Items per section from a list; headers and footers when asked; every call counted.
class Source : public CollectionViewDataSource, public CollectionViewDelegateFlowLayout {
 public:
  QList<int> counts{1000};
  std::map<int, QString> overrides;  // item of section 0 -> text
  int cellCalls = 0;
  QList<IndexPath> selected;
  std::function<void(TextCell*, const IndexPath&)> configure;

  int numberOfSections(CollectionView*) override { return int(counts.size()); }
  int numberOfItemsInSection(CollectionView*, int section) override { return counts.value(section); }
  CollectionViewCell* cellForItemAt(CollectionView* cv, const IndexPath& ip) override {
    ++cellCalls;
    auto* cell = cv->dequeueReusableCell<TextCell>("text", ip);
    const auto o = overrides.find(ip.item);
    cell->label->setText(ip.section == 0 && o != overrides.end() ? o->second : textFor(ip));
    if (configure) configure(cell, ip);
    return cell;
  }
  CollectionReusableView* viewForSupplementaryElementOfKind(CollectionView* cv, const QString& kind,
                                                            const IndexPath& ip) override {
    auto* v = static_cast<HeaderView*>(cv->dequeueReusableSupplementaryView(kind, "header", ip));
    v->text = kind + textFor(ip);
    return v;
  }
  void didSelectItemAt(CollectionView*, const IndexPath& ip) override { selected.append(ip); }

  // The ends of the user's and the code's motions, in order.
  QStringList ends;
  std::function<void(ScrollView*)> onEndDragging;
  void scrollViewWillBeginDragging(ScrollView*) override { ends << "begin drag"; }
  void scrollViewDidEndDragging(ScrollView* sv, bool willDecelerate) override {
    ends << (willDecelerate ? "end drag, decelerating" : "end drag");
    if (onEndDragging) onEndDragging(sv);
  }
  void scrollViewDidEndDecelerating(ScrollView*) override { ends << "end deceleration"; }
  void scrollViewDidEndScrollingAnimation(ScrollView*) override { ends << "end animation"; }
  // The items whose cells went away.
  QList<IndexPath> ended;
  void didEndDisplayingItemAt(CollectionView*, const IndexPath& ip) override { ended.append(ip); }
};

QList<IndexPath> sortedItems(QList<IndexPath> ips) {
  std::sort(ips.begin(), ips.end(), [](const IndexPath& a, const IndexPath& b) {
    return std::pair(a.section, a.item) < std::pair(b.section, b.item);
  });
  return ips;
}

// A 390x844 collection view (the phone's size) with a vertical grid of 120x120 cells,
// three to a row, rows 130 points apart.
class CollectionFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    layout = new CollectionViewFlowLayout;
    layout->setItemSize({120, 120});
    cv = std::make_unique<CollectionView>(layout);
    cv->registerCell<TextCell>("text");
    cv->registerSupplementaryView<HeaderView>(kElementKindSectionHeader, "header");
    cv->registerSupplementaryView<HeaderView>(kElementKindSectionFooter, "header");
    cv->resize(390, 844);
    cv->setDataSource(&source);
    cv->setDelegate(&source);
    cv->layoutIfNeeded();
  }

  // Cells that are shown (not waiting in a pool), by the text they show.
  std::multiset<QString> shownTexts() {
    std::multiset<QString> texts;
    for (TextCell* c : cv->contentView()->findChildren<TextCell*>(Qt::FindDirectChildrenOnly))
      if (!c->isHidden()) texts.insert(c->label->text());
    return texts;
  }
  int cellWidgets() { return int(cv->contentView()->findChildren<TextCell*>(Qt::FindDirectChildrenOnly).size()); }

  // Every visible item has exactly one shown cell, with its own text, at its frame.
  void expectVisibleCellsMatch() {
    const QList<IndexPath> visible = cv->indexPathsForVisibleItems();
    ASSERT_FALSE(visible.isEmpty());
    const auto shown = shownTexts();
    std::set<QString> unique(shown.begin(), shown.end());
    EXPECT_EQ(unique.size(), shown.size()) << "two shown cells for one item";
    for (const IndexPath& ip : visible) {
      auto* cell = static_cast<TextCell*>(cv->cellForItem(ip));
      ASSERT_NE(cell, nullptr);
      EXPECT_EQ(cell->label->text(), textFor(ip));
      EXPECT_EQ(cv->indexPathForCell(cell), ip);
      EXPECT_EQ(QRectF(cell->geometry()), cv->layoutAttributesForItem(ip)->frame);
    }
  }

  Source source;
  CollectionViewFlowLayout* layout = nullptr;
  std::unique_ptr<CollectionView> cv;
};

// The view is 844 high and keeps 844 / 8 more above and below: 1055 points meet at most
// ceil(1055 / 130) + 1 = 10 rows of three. A screenful alone is at least 7 rows.
constexpr int kLiveCellLimit = 30;
constexpr int kScreenful = 21;

TEST_F(CollectionFixture, AThousandItemsKeepOnlyTheLiveAreaAsWidgetsWhileScrollingToTheEndAndBack) {
  EXPECT_GE(cellWidgets(), kScreenful);
  EXPECT_LE(cellWidgets(), kLiveCellLimit);
  expectVisibleCellsMatch();

  const qreal end = cv->maximumContentOffset().y();
  EXPECT_EQ(cv->contentSize(), QSizeF(390, 334 * 130 - 10));  // 334 rows, no spacing after the last
  for (qreal y = 0; y < end; y += 97) {
    cv->setContentOffset({0, y});
    ASSERT_LE(cellWidgets(), kLiveCellLimit) << "at " << y;
  }
  cv->setContentOffset({0, end});
  expectVisibleCellsMatch();
  EXPECT_EQ(cv->indexPathsForVisibleItems().last(), (IndexPath{0, 999}));
  for (qreal y = end; y > 0; y -= 113) cv->setContentOffset({0, y});
  cv->setContentOffset({0, 0});
  EXPECT_LE(cellWidgets(), kLiveCellLimit);
  expectVisibleCellsMatch();
  EXPECT_EQ(cv->indexPathsForVisibleItems().first(), (IndexPath{0, 0}));

  // A jump far away reuses the same widgets.
  cv->scrollToItem({0, 500}, CollectionView::ScrollCenteredVertically, false);
  EXPECT_LE(cellWidgets(), kLiveCellLimit);
  expectVisibleCellsMatch();
}

TEST_F(CollectionFixture, AScrollStepTouchesOnlyTheCellsThatEnterOrLeave) {
  cv->setContentOffset({0, 1300});
  std::map<QString, int> before;
  for (TextCell* c : cv->contentView()->findChildren<TextCell*>(Qt::FindDirectChildrenOnly))
    if (!c->isHidden()) before[c->label->text()] = c->y();
  int reusesBefore = 0;
  for (TextCell* c : cv->contentView()->findChildren<TextCell*>()) reusesBefore += c->reuses;
  source.cellCalls = 0;

  cv->setContentOffset({0, 1430});  // one row further

  EXPECT_EQ(source.cellCalls, 3);  // one row enters
  int reuses = 0, stayed = 0;
  for (TextCell* c : cv->contentView()->findChildren<TextCell*>(Qt::FindDirectChildrenOnly)) {
    reuses += c->reuses;
    const auto b = before.find(c->label->text());
    if (!c->isHidden() && b != before.end()) {
      ++stayed;
      EXPECT_EQ(c->y(), b->second) << "a cell that stayed was moved";
    }
  }
  EXPECT_EQ(reuses - reusesBefore, 3);  // one row left
  EXPECT_EQ(stayed, int(before.size()) - 3);
  expectVisibleCellsMatch();
}

TEST_F(CollectionFixture, ReloadsAskAgainAndLeaveNoCellOfARemovedItem) {
  cv->setContentOffset({0, 5000});
  // Only the named items are asked for again.
  source.cellCalls = 0;
  source.overrides[cv->indexPathsForVisibleItems().first().item] = "changed";
  cv->reloadItems({cv->indexPathsForVisibleItems().first()});
  EXPECT_EQ(cv->visibleCells().first()->findChild<QLabel*>()->text(), "changed");
  EXPECT_EQ(source.cellCalls, 1);
  source.overrides.clear();

  source.counts = {5};
  cv->reloadData();
  cv->layoutIfNeeded();
  EXPECT_EQ(cv->contentOffset(), QPointF(0, 0)) << "the offset is pulled back into the smaller content";
  EXPECT_EQ(shownTexts(), (std::multiset<QString>{"0.0", "0.1", "0.2", "0.3", "0.4"}));
  EXPECT_EQ(cv->indexPathsForVisibleItems().size(), 5);
  expectVisibleCellsMatch();

  // Items added behind the reuse pool's back are picked up by the next pass.
  source.counts = {0, 2};
  cv->reloadData();
  cv->layoutIfNeeded();
  EXPECT_EQ(shownTexts(), (std::multiset<QString>{"1.0", "1.1"}));

  // A data source that is gone is not asked; the view shows nothing.
  {
    Source shortLived;
    cv->setDataSource(&shortLived);
    cv->layoutIfNeeded();
    EXPECT_FALSE(shownTexts().empty());
  }
  cv->reloadData();
  cv->layoutIfNeeded();
  EXPECT_TRUE(shownTexts().empty());
}

TEST_F(CollectionFixture, HeadersAndFootersArePlacedAroundTheirSections) {
  source.counts = {4, 2};
  layout->setHeaderReferenceSize({0, 40});
  layout->setFooterReferenceSize({0, 20});
  layout->setSectionInset(QMarginsF(5, 5, 5, 15));
  cv->reloadData();
  cv->layoutIfNeeded();

  // Section 0: header 0-40, inset 5, rows at 45 and 175, inset 15, footer 310-330.
  // Section 1: header 330-370, a row at 375, footer 510-530.
  const struct {
    QString kind;
    IndexPath ip;
    QRectF frame;
  } expected[] = {
      {kElementKindSectionHeader, {0, 0}, {0, 0, 390, 40}},
      {QString(), {0, 0}, {5, 45, 120, 120}},
      {QString(), {0, 2}, {265, 45, 120, 120}},
      {QString(), {0, 3}, {135, 175, 120, 120}},  // alone in its row: centred
      {kElementKindSectionFooter, {0, 0}, {0, 310, 390, 20}},
      {kElementKindSectionHeader, {1, 0}, {0, 330, 390, 40}},
      {QString(), {1, 1}, {265, 375, 120, 120}},
      {kElementKindSectionFooter, {1, 0}, {0, 510, 390, 20}},
  };
  for (const auto& e : expected) {
    SCOPED_TRACE((e.kind + textFor(e.ip)).toStdString());
    QWidget* view = e.kind.isEmpty() ? static_cast<QWidget*>(cv->cellForItem(e.ip)) : cv->supplementaryView(e.kind, e.ip);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(QRectF(view->geometry()), e.frame);
    if (!e.kind.isEmpty()) {
      EXPECT_EQ(static_cast<HeaderView*>(view)->text, e.kind + textFor(e.ip));
    }
  }
  EXPECT_EQ(cv->contentSize(), QSizeF(390, 530));
}

// Frames of the flow layout for one section, item by item.
struct FlowCase {
  const char* name;
  CollectionViewFlowLayout::ScrollDirection direction;
  QList<QSizeF> sizes;
  QMarginsF inset;
  QList<QRectF> frames;
  QSizeF contentSize;
};

class FlowSizes : public CollectionViewDataSource, public CollectionViewDelegateFlowLayout {
 public:
  QList<QSizeF> sizes;
  int numberOfItemsInSection(CollectionView*, int) override { return int(sizes.size()); }
  CollectionViewCell* cellForItemAt(CollectionView* cv, const IndexPath& ip) override {
    return cv->dequeueReusableCell("cell", ip);
  }
  std::optional<QSizeF> sizeForItemAt(CollectionView*, CollectionViewLayout*, const IndexPath& ip) override {
    return sizes[ip.item];
  }
};

TEST(CollectionFlowLayout, LinesSpreadTheirSpareRoomAndCentreShortItems) {
  using D = CollectionViewFlowLayout::ScrollDirection;
  const FlowCase cases[] = {
      // 390 wide, spacing 10: three of 100 fit; the 90 spare points go between them.
      {"justified row", D::Vertical, {{100, 100}, {100, 100}, {100, 100}, {100, 100}}, {},
       {{0, 0, 100, 100}, {145, 0, 100, 100}, {290, 0, 100, 100}, {145, 110, 100, 100}}, {390, 210}},
      // A shorter item sits in the middle of its row's height.
      {"centred in the row", D::Vertical, {{100, 50}, {100, 100}}, {20, 0, 20, 0},
       {{20, 25, 100, 50}, {270, 0, 100, 100}}, {390, 100}},
      // A too wide item takes a row of its own, from the inset.
      {"oversized", D::Vertical, {{50, 50}, {500, 60}}, {10, 0, 10, 0},
       {{170, 0, 50, 50}, {10, 60, 500, 60}}, {390, 120}},
      // Sideways: columns of the view's height (844), filled top to bottom.
      {"horizontal", D::Horizontal, {{100, 400}, {100, 400}, {80, 400}}, {5, 0, 5, 0},
       {{5, 0, 100, 400}, {5, 444, 100, 400}, {115, 222, 80, 400}}, {200, 844}},
  };
  for (const FlowCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto* layout = new CollectionViewFlowLayout;
    layout->setScrollDirection(c.direction);
    layout->setSectionInset(c.inset);
    CollectionView cv(layout);
    cv.registerCell<CollectionViewCell>("cell");
    cv.resize(390, 844);
    FlowSizes source;
    source.sizes = c.sizes;
    cv.setDataSource(&source);
    cv.setDelegate(&source);
    for (int i = 0; i < c.frames.size(); ++i) EXPECT_EQ(cv.layoutAttributesForItem({0, i})->frame, c.frames[i]) << i;
    EXPECT_EQ(cv.contentSize(), c.contentSize);
  }
}

TEST_F(CollectionFixture, ALayoutThatFlipsIsMirroredInTheOppositeDirection) {
  // The flow layout develops left to right and flips: in a right-to-left interface its
  // first item is on the right.
  cv->setLayoutDirection(Qt::RightToLeft);
  cv->layoutIfNeeded();
  EXPECT_EQ(cv->cellForItem({0, 0})->geometry(), QRect(270, 0, 120, 120));
  EXPECT_EQ(cv->cellForItem({0, 2})->geometry(), QRect(0, 0, 120, 120));
  EXPECT_EQ(cv->indexPathForItemAt({300, 10}), (IndexPath{0, 0}));
  expectVisibleCellsMatch();
  cv->setLayoutDirection(Qt::LeftToRight);
  cv->layoutIfNeeded();
  EXPECT_EQ(cv->cellForItem({0, 0})->geometry(), QRect(0, 0, 120, 120));
}

TEST_F(CollectionFixture, HitTestingAndScrollingToItems) {
  EXPECT_EQ(cv->indexPathForItemAt({60, 190}), (IndexPath{0, 3}));
  EXPECT_EQ(cv->indexPathForItemAt({60, 125}), std::nullopt);  // between rows
  EXPECT_EQ(cv->indexPathForItemAt({60, 200000}), std::nullopt);

  const struct {
    IndexPath ip;
    CollectionView::ScrollPosition position;
    qreal y;
  } cases[] = {
      {{0, 300}, CollectionView::ScrollTop, 100 * 130},
      {{0, 300}, CollectionView::ScrollCenteredVertically, 100 * 130 + 60 - 422},
      {{0, 300}, CollectionView::ScrollBottom, 100 * 130 + 120 - 844},
      {{0, 999}, CollectionView::ScrollTop, 334 * 130 - 10 - 844},  // kept within range
      {{0, 1}, CollectionView::ScrollBottom, 0},
  };
  for (const auto& c : cases) {
    cv->scrollToItem(c.ip, c.position, false);
    EXPECT_EQ(cv->contentOffset(), QPointF(0, c.y)) << c.ip.item << " " << int(c.position);
  }
  // Without a vertical choice, only as far as needed.
  cv->setContentOffset({0, 0});
  cv->scrollToItem({0, 30}, CollectionView::ScrollNone, false);
  EXPECT_EQ(cv->contentOffset(), QPointF(0, 10 * 130 + 120 - 844));
  cv->scrollToItem({0, 1}, CollectionView::ScrollNone, false);
  EXPECT_EQ(cv->contentOffset(), QPointF(0, 0));

  // Animated, on the scheduler's clock: part way at 150 ms, there at 300 ms.
  ScopedVirtualTime time;
  cv->scrollToItem({0, 300}, CollectionView::ScrollTop, true);
  EXPECT_EQ(cv->contentOffset(), QPointF(0, 0));
  time.scheduler.advance(160);
  EXPECT_GT(cv->contentOffset().y(), 0);
  EXPECT_LT(cv->contentOffset().y(), 100 * 130);
  time.scheduler.advance(160);
  EXPECT_EQ(cv->contentOffset(), QPointF(0, 100 * 130));
  EXPECT_EQ(time.scheduler.activeTimerCount(), 0);
  expectVisibleCellsMatch();
}

TEST_F(CollectionFixture, ContentInsetsWidenTheRangeAndNarrowTheLines) {
  cv->setContentInset(QMarginsF(5, 100, 5, 50));
  cv->layoutIfNeeded();
  EXPECT_EQ(cv->minimumContentOffset(), QPointF(-5, -100));
  // 380 points of room: three items of 120 with the minimum spacing.
  EXPECT_EQ(cv->layoutAttributesForItem({0, 2})->frame, QRectF(260, 0, 120, 120));
  cv->setContentOffset(cv->minimumContentOffset());
  EXPECT_EQ(cv->cellForItem({0, 0})->mapTo(cv.get(), QPoint(0, 0)), QPoint(5, 100));
  EXPECT_EQ(cv->maximumContentOffset(), QPointF(-5, 334 * 130 - 10 + 50 - 844));
}

// ---- the pointer --------------------------------------------------------------------------------

class PointerFixture : public CollectionFixture {
 protected:
  void SetUp() override {
    CollectionFixture::SetUp();
    cv->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(cv.get()));
    pointer = std::make_unique<Pointer>(cv.get(), &time.scheduler);
  }
  ScopedVirtualTime time;
  std::unique_ptr<Pointer> pointer;
};

TEST_F(PointerFixture, ATapSelectsTheItemUnderIt) {
  pointer->press({200, 190});
  pointer->release({200, 190});
  EXPECT_EQ(source.selected, (QList<IndexPath>{{0, 4}}));
  EXPECT_EQ(cv->contentOffset(), QPointF(0, 0));
}

TEST_F(PointerFixture, ADragFollowsThePointerAndAFlickCarriesOnUntilItStops) {
  // A drag that rests before the release: no flick, nothing selected.
  pointer->drag({200, 600}, {200, 300}, 10, 20);
  EXPECT_FALSE(cv->isDecelerating());
  EXPECT_EQ(cv->contentOffset(), QPointF(0, 300 - 10));  // the first 10 points pass the threshold
  EXPECT_TRUE(source.selected.isEmpty());

  // A flick: 400 points in 40 ms keeps going, slows down, stops within the content.
  pointer->flick({200, 700}, {200, 300}, 4, 10);
  const qreal released = cv->contentOffset().y();
  EXPECT_TRUE(cv->isDecelerating());
  time.scheduler.advance(300);
  const qreal part = cv->contentOffset().y();
  EXPECT_GT(part, released + 1000);
  time.scheduler.advance(10000);
  EXPECT_FALSE(cv->isDecelerating());
  EXPECT_GT(cv->contentOffset().y(), part);
  EXPECT_LE(cv->contentOffset().y(), cv->maximumContentOffset().y());
  EXPECT_EQ(time.scheduler.activeTimerCount(), 0);
  EXPECT_TRUE(source.selected.isEmpty());
  expectVisibleCellsMatch();

  // A flick towards the start stops at the edge.
  pointer->flick({200, 100}, {200, 800}, 4, 5);
  time.scheduler.advance(20000);
  EXPECT_EQ(cv->contentOffset(), QPointF(0, 0));
  EXPECT_FALSE(cv->isDecelerating());

  // A press on moving content stops it and selects nothing.
  pointer->flick({200, 700}, {200, 300}, 4, 10);
  time.scheduler.advance(50);
  pointer->press({200, 400});
  const qreal caught = cv->contentOffset().y();
  time.scheduler.advance(500);
  pointer->release({200, 400});
  EXPECT_EQ(cv->contentOffset().y(), caught);
  EXPECT_TRUE(source.selected.isEmpty());
}

TEST_F(PointerFixture, TheEndsOfDragsDecelerationsAndAnimationsAreReported) {
  // A drag that rests before the release ends without deceleration.
  pointer->drag({200, 600}, {200, 300}, 10, 20);
  EXPECT_EQ(source.ends, (QStringList{"begin drag", "end drag"}));

  // A flick ends its drag decelerating; the deceleration's end follows once it stops.
  source.ends.clear();
  pointer->flick({200, 700}, {200, 300}, 4, 10);
  EXPECT_EQ(source.ends, (QStringList{"begin drag", "end drag, decelerating"}));
  time.scheduler.advance(10000);
  EXPECT_EQ(source.ends, (QStringList{"begin drag", "end drag, decelerating", "end deceleration"}));

  // A press that catches the motion ends it too, and is no drag.
  source.ends.clear();
  pointer->flick({200, 700}, {200, 300}, 4, 10);
  time.scheduler.advance(50);
  pointer->press({200, 400});
  pointer->release({200, 400});
  time.scheduler.advance(1000);
  EXPECT_EQ(source.ends, (QStringList{"begin drag", "end drag, decelerating", "end deceleration"}));

  // An animated offset reports its end once, on its target; one stopped on the way does not.
  source.ends.clear();
  cv->setContentOffset({0, 500}, true);
  time.scheduler.advance(299);
  EXPECT_TRUE(source.ends.isEmpty());
  time.scheduler.advance(20);
  EXPECT_EQ(cv->contentOffset(), QPointF(0, 500));
  EXPECT_EQ(source.ends, QStringList{"end animation"});
  cv->setContentOffset({0, 900}, true);
  time.scheduler.advance(100);
  cv->setContentOffset({0, 800});
  time.scheduler.advance(1000);
  EXPECT_EQ(source.ends, QStringList{"end animation"});
  EXPECT_EQ(cv->contentOffset(), QPointF(0, 800));

  // An offset set when a flick is let go replaces the deceleration.
  source.ends.clear();
  source.onEndDragging = [](ScrollView* sv) { sv->setContentOffset({0, 1200}, true); };
  pointer->flick({200, 700}, {200, 300}, 4, 10);
  time.scheduler.advance(10000);
  EXPECT_EQ(source.ends, (QStringList{"begin drag", "end drag, decelerating", "end animation"}));
  EXPECT_EQ(cv->contentOffset(), QPointF(0, 1200));
  EXPECT_EQ(time.scheduler.activeTimerCount(), 0);
}

TEST_F(PointerFixture, TheDelegateHearsWhenCellsGo) {
  // A drag that rests: row 0 (0-120) leaves the live area, which reaches 105.5 above the view.
  pointer->drag({200, 600}, {200, 300}, 10, 20);
  EXPECT_EQ(sortedItems(source.ended), (QList<IndexPath>{{0, 0}, {0, 1}, {0, 2}}));

  // Reloading shown items in place ends nothing; a reload that removes them does.
  cv->setContentOffset({0, 0});
  cv->layoutIfNeeded();
  source.ended.clear();
  cv->reloadItems({{0, 0}, {0, 1}});
  cv->layoutIfNeeded();
  EXPECT_TRUE(source.ended.isEmpty());
  source.counts = {2};
  cv->reloadData();
  cv->layoutIfNeeded();
  // Eight live rows of three at the top; all but the two kept items went.
  EXPECT_EQ(source.ended.size(), 22);
  EXPECT_FALSE(source.ended.contains(IndexPath{0, 0}));
}

TEST_F(PointerFixture, TheWheelScrollsByNotches) {
  // Over a cell: the wheel reaches the collection view through the cell, as one from the
  // window system would (only those are handed on to the parents).
  const auto wheel = [this](QPoint angle) {
    QWheelEvent e(QPointF(20, 20), cv->mapToGlobal(QPointF(200, 400)), QPoint(), angle, Qt::NoButton, Qt::NoModifier,
                  Qt::NoScrollPhase, false);
    QSpontaneKeyEvent::setSpontaneous(&e);
    qApp->notify(cv->cellForItem({0, 9}), &e);
  };
  wheel({0, -120});
  EXPECT_EQ(cv->contentOffset(), QPointF(0, 60));
  wheel({0, 360});
  EXPECT_EQ(cv->contentOffset(), QPointF(0, 0));
}

TEST_F(PointerFixture, AButtonInACellTakesTapsButNotDrags) {
  int clicks = 0;
  source.configure = [&clicks](TextCell* cell, const IndexPath&) {
    auto* button = cell->findChild<QPushButton*>();
    if (!button) {
      button = new QPushButton("+", cell);
      button->setGeometry(0, 0, 60, 60);
      QObject::connect(button, &QPushButton::clicked, [&clicks] { ++clicks; });
    }
  };
  cv->reloadData();
  cv->layoutIfNeeded();

  // A tap on the button of item 3 (at 0,130): a click, and no selection.
  pointer->press({30, 160});
  pointer->release({30, 160});
  EXPECT_EQ(clicks, 1);
  EXPECT_TRUE(source.selected.isEmpty());

  // A drag that starts on the button scrolls and lets the button go without a click.
  pointer->drag({30, 160 + 260}, {30, 160}, 10, 30);
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(cv->contentOffset(), QPointF(0, 250));
  EXPECT_TRUE(source.selected.isEmpty());
  for (QPushButton* b : cv->findChildren<QPushButton*>()) EXPECT_FALSE(b->isDown());
}

TEST_F(PointerFixture, NestedAreasShareTheDragByDirection) {
  // Each row of an outer list holds a sideways strip of twenty items.
  class Strip : public CollectionViewCell {
   public:
    Strip() {
      auto* flow = new CollectionViewFlowLayout;
      flow->setScrollDirection(CollectionViewFlowLayout::ScrollDirection::Horizontal);
      flow->setItemSize({100, 100});
      inner = new CollectionView(flow, this);
      inner->registerCell<TextCell>("text");
      source.counts = {20};
      inner->setDataSource(&source);
      inner->setDelegate(&source);
    }
    void resizeEvent(QResizeEvent*) override { inner->setGeometry(rect()); }
    Source source;
    CollectionView* inner;
  };
  cv->registerCell<Strip>("strip");
  class Rows : public CollectionViewDataSource {
   public:
    int numberOfItemsInSection(CollectionView*, int) override { return 20; }
    CollectionViewCell* cellForItemAt(CollectionView* cv, const IndexPath& ip) override {
      return cv->dequeueReusableCell("strip", ip);
    }
  } rows;
  layout->setItemSize({390, 150});
  cv->setDataSource(&rows);
  cv->layoutIfNeeded();
  auto* strip = static_cast<Strip*>(cv->cellForItem({0, 1}));
  ASSERT_NE(strip, nullptr);

  // Up and down over a strip: the outer list scrolls.
  pointer->drag({200, 400}, {200, 250}, 5, 40);
  EXPECT_EQ(cv->contentOffset(), QPointF(0, 140));
  EXPECT_EQ(strip->inner->contentOffset(), QPointF(0, 0));

  // Sideways: the strip under the pointer scrolls, the list stays.
  pointer->drag({300, 300}, {100, 300}, 5, 40);
  EXPECT_EQ(cv->contentOffset(), QPointF(0, 140));
  auto* hit = static_cast<Strip*>(cv->cellForItem({0, 2}));
  EXPECT_EQ(hit->inner->contentOffset(), QPointF(190, 0));

  // A tap in a strip selects in that strip only.
  pointer->press({150, 300});
  pointer->release({150, 300});
  EXPECT_EQ(hit->source.selected, (QList<IndexPath>{{0, 3}}));
}

// ---- the pager ------------------------------------------------------------------------------------

// A full-screen horizontal pager of ten pages that may refuse rightward pans starting near
// its left edge, as the catalogue's pager does for the back swipe.
class Pager : public CollectionView {
 public:
  Pager() : CollectionView(makeLayout()) { setPagingEnabled(true); }
  static CollectionViewFlowLayout* makeLayout() {
    auto* flow = new CollectionViewFlowLayout;
    flow->setScrollDirection(CollectionViewFlowLayout::ScrollDirection::Horizontal);
    flow->setItemSize({390, 844});
    flow->setMinimumLineSpacing(0);
    flow->setMinimumInteritemSpacing(0);
    return flow;
  }
  bool gestureRecognizerShouldBegin(const PanGestureRecognizer& pan) override {
    asked.append({pan.location(window()).x(), pan.velocity(this).x()});
    return !refuseNearEdge || pan.location(window()).x() > 80 || pan.velocity(this).x() <= 0;
  }
  bool refuseNearEdge = false;
  QList<std::pair<qreal, qreal>> asked;  // press x in the window, horizontal velocity
};

class PagerFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    pager = std::make_unique<Pager>();
    pager->registerCell<TextCell>("text");
    source.counts = {10};
    pager->resize(390, 844);
    pager->setDataSource(&source);
    pager->setDelegate(&source);
    pager->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(pager.get()));
    pointer = std::make_unique<Pointer>(pager.get(), &time.scheduler);
  }
  void settle() { time.scheduler.advance(1000); }
  ScopedVirtualTime time;
  Source source;
  std::unique_ptr<Pager> pager;
  std::unique_ptr<Pointer> pointer;
};

TEST_F(PagerFixture, AReleasedDragSettlesOnAPageAtMostOneAway) {
  struct Case {
    const char* label;
    qreal startPage;
    QPoint from, to;
    bool flick;
    qreal page;
    QStringList ends;
  };
  const QStringList settles{"begin drag", "end drag, decelerating", "end deceleration"};
  const Case cases[] = {
      {"a slow drag short of half springs back", 0, {300, 400}, {200, 400}, false, 0, settles},
      {"a slow drag past half turns the page", 0, {350, 400}, {100, 400}, false, 1, settles},
      {"a short flick turns the page", 2, {300, 400}, {240, 400}, true, 3, settles},
      {"a flick backwards turns back", 2, {100, 400}, {160, 400}, true, 1, settles},
      {"a long flick still turns one page", 2, {380, 400}, {10, 400}, true, 3, settles},
      {"at the first page, pulling back moves nothing", 0, {100, 400}, {300, 400}, true, 0,
       {"begin drag", "end drag"}},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.label);
    pager->setContentOffset({tc.startPage * 390, 0});
    source.ends.clear();
    if (tc.flick)
      pointer->flick(tc.from, tc.to, 3, 10);
    else
      pointer->drag(tc.from, tc.to, 5, 40);
    EXPECT_TRUE(pager->isDecelerating() || tc.ends.size() == 2);
    settle();
    EXPECT_EQ(pager->contentOffset(), QPointF(tc.page * 390, 0));
    EXPECT_EQ(source.ends, tc.ends);
    EXPECT_FALSE(pager->isDecelerating());
  }
}

// The wheel over a page that cannot scroll itself turns whole pages and never leaves the
// pager between two; a tap while a page still moves is no tap, and once it rests a tap
// selects the item under it.
TEST_F(PagerFixture, TheWheelTurnsOneWholePage) {
  struct Step {
    QPoint pixels, angle;
    Qt::ScrollPhase phase;
  };
  const auto notch = [](int dy, int dx = 0) { return Step{{}, {dx, dy}, Qt::NoScrollPhase}; };
  struct Case {
    const char* label;
    qreal startOffset;
    QList<Step> steps;
    qreal page;
  };
  const Case cases[] = {
      {"three notches down turn one page", 0, {notch(-120), notch(-120), notch(-120)}, 1},
      {"a notch up turns back", 2 * 390, {notch(120)}, 1},
      {"a sideways notch turns that way", 390, {notch(0, -120)}, 2},
      {"a touchpad's swipe and its glide turn one page", 390,
       {{{0, -4}, {0, -8}, Qt::ScrollBegin},
        {{0, -30}, {0, -60}, Qt::ScrollUpdate},
        {{0, -30}, {0, -60}, Qt::ScrollUpdate},
        {{0, 0}, {0, 0}, Qt::ScrollEnd},
        {{0, -20}, {0, -40}, Qt::ScrollMomentum}},
       2},
      {"between two pages, a notch ends on the next", 180, {notch(-120)}, 1},
      {"between two pages, a notch back ends on the one before", 180, {notch(120)}, 0},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.label);
    pager->setContentOffset({tc.startOffset, 0});
    pager->layoutIfNeeded();
    source.ends.clear();
    QWidget* cell = pager->visibleCells().value(0);
    ASSERT_NE(cell, nullptr);
    for (const Step& step : tc.steps) {
      QWheelEvent e(QPointF(20, 20), pager->mapToGlobal(QPointF(200, 400)), step.pixels, step.angle, Qt::NoButton,
                    Qt::NoModifier, step.phase, false);
      QSpontaneKeyEvent::setSpontaneous(&e);
      qApp->notify(cell, &e);
      time.scheduler.advance(16);
    }
    settle();
    EXPECT_EQ(pager->contentOffset(), QPointF(tc.page * 390, 0));
    EXPECT_EQ(source.ends, QStringList{"end deceleration"});  // the page turned is reported
  }

  // At the first page, turning back moves nothing.
  pager->setContentOffset({0, 0});
  source.ends.clear();
  QWheelEvent back(QPointF(20, 20), pager->mapToGlobal(QPointF(200, 400)), QPoint(), QPoint(0, 120), Qt::NoButton,
                   Qt::NoModifier, Qt::NoScrollPhase, false);
  QCoreApplication::sendEvent(pager.get(), &back);
  settle();
  EXPECT_EQ(pager->contentOffset(), QPointF(0, 0));
  EXPECT_TRUE(source.ends.isEmpty());

  // A tap while the page moves selects nothing; at rest, the page under it.
  QWheelEvent down(QPointF(20, 20), pager->mapToGlobal(QPointF(200, 400)), QPoint(), QPoint(0, -120), Qt::NoButton,
                   Qt::NoModifier, Qt::NoScrollPhase, false);
  QCoreApplication::sendEvent(pager.get(), &down);
  time.scheduler.advance(50);
  pointer->press({200, 400});
  pointer->release({200, 400});
  EXPECT_TRUE(source.selected.isEmpty());
  settle();
  pointer->press({200, 400});
  pointer->release({200, 400});
  EXPECT_EQ(source.selected, (QList<IndexPath>{{0, 1}}));
}

TEST_F(PagerFixture, CellsComingIntoViewAreToldAndAnAnimatedScrollReachesItsRow) {
  struct Seen : Source {
    QList<IndexPath> coming;
    void willDisplayCell(CollectionView*, CollectionViewCell* cell, const IndexPath& ip) override {
      EXPECT_EQ(static_cast<TextCell*>(cell)->label->text(), textFor(ip));
      coming.append(ip);
    }
  } seen;
  seen.counts = {10};
  pager->setDataSource(&seen);
  pager->setDelegate(&seen);
  pager->layoutIfNeeded();
  EXPECT_EQ(seen.coming, (QList<IndexPath>{{0, 0}}));

  seen.coming.clear();
  pager->scrollToItem({0, 3}, CollectionView::ScrollCenteredHorizontally, true);
  settle();
  EXPECT_EQ(pager->contentOffset(), QPointF(3 * 390, 0));
  EXPECT_EQ(seen.ends, QStringList({"end animation"}));
  // Every page passed on the way came into view; those left behind went (page 2 is kept
  // ready beside page 3).
  EXPECT_EQ(seen.coming, (QList<IndexPath>{{0, 1}, {0, 2}, {0, 3}}));
  EXPECT_EQ(seen.ended, (QList<IndexPath>{{0, 0}, {0, 1}}));
  EXPECT_EQ(pager->indexPathsForVisibleItems(), (QList<IndexPath>{{0, 3}}));
  EXPECT_EQ(pager->visibleCells().value(0)->geometry(), QRect(3 * 390, 0, 390, 844));

  // A reload shows page 3 again: told again.
  seen.coming.clear();
  pager->reloadData();
  pager->layoutIfNeeded();
  EXPECT_EQ(seen.coming, (QList<IndexPath>{{0, 3}}));
}

TEST_F(PagerFixture, AnEndlessCountIsLaidOutOnDemandOverRecycledPages) {
  source.counts = {std::numeric_limits<int>::max()};
  pager->reloadData();
  pager->layoutIfNeeded();
  // As far as a widget reaches: 43018 pages of 390 points.
  const int pages = int(16777215 / 390);
  EXPECT_EQ(pager->contentSize(), QSizeF(pages * 390.0, 844));
  EXPECT_EQ(pager->layoutAttributesForItem({0, pages - 1})->frame, QRectF((pages - 1) * 390.0, 0, 390, 844));
  EXPECT_FALSE(pager->layoutAttributesForItem({0, pages}).has_value());

  for (int row = 1; row <= 40; ++row) {
    pager->scrollToItem({0, row}, CollectionView::ScrollCenteredHorizontally, true);
    settle();
  }
  EXPECT_EQ(pager->contentOffset(), QPointF(40 * 390, 0));
  EXPECT_EQ(static_cast<TextCell*>(pager->cellForItem({0, 40}))->label->text(), "0.40");
  // The page shown and its neighbours at most were ever made: the others were handed out again.
  EXPECT_LE(int(pager->contentView()->findChildren<TextCell*>(Qt::FindDirectChildrenOnly).size()), 3);

  pointer->flick({300, 400}, {240, 400}, 3, 10);
  settle();
  EXPECT_EQ(pager->indexPathsForVisibleItems(), (QList<IndexPath>{{0, 41}}));
}

// The pager fills a pushed screen: a rightward drag near the left edge that it refuses goes
// to the back swipe; whatever it takes is a page turn.
TEST(PagerBesideBackSwipe, APanRefusedBeforeItBeginsIsLeftToTheBackSwipe) {
  ScopedVirtualTime time;
  class Screen : public ViewController {
   public:
    void viewDidLoad() override {
      pager = new Pager;
      pager->setParent(view());
      pager->registerCell<TextCell>("text");
      source.counts = {10};
      pager->setDataSource(&source);
      pager->setDelegate(&source);
      pager->refuseNearEdge = true;
    }
    void viewDidLayoutSubviews() override { pager->setGeometry(view()->rect()); }
    Pager* pager = nullptr;
    Source source;
  };
  Window window;
  auto* nav = new NavigationController(new ViewController);
  nav->setNavigationBarHidden(true, false);
  window.setRootViewController(nav);
  window.makeKeyAndVisible();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  QPointer<Screen> screen = new Screen;
  nav->pushViewController(screen, false);
  Pager* pager = screen->pager;
  pager->setContentOffset({390, 0});
  Pointer pointer(&window, &time.scheduler);

  struct Case {
    const char* label;
    int fromX, toX;
    qreal page;
  };
  const Case cases[] = {
      {"rightward from x 81 pages back", 81, 300, 0},
      {"leftward from x 10 pages on", 10, -200, 1},
      {"rightward from x 80 is refused", 80, 300, 1},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.label);
    pager->asked.clear();
    pointer.drag({tc.fromX, 400}, {tc.toX, 400}, 5, 40);
    time.scheduler.advance(1000);
    EXPECT_EQ(pager->contentOffset(), QPointF(tc.page * 390, 0));
    ASSERT_EQ(pager->asked.size(), 1);
    EXPECT_EQ(pager->asked[0].first, tc.fromX);
    EXPECT_EQ(pager->asked[0].second > 0, tc.toX > tc.fromX);
    EXPECT_EQ(nav->viewControllers().size(), 2);
  }

  // Rightward from the very edge: refused by the pager, taken by the back swipe.
  pointer.drag({5, 400}, {300, 400}, 5, 40);
  EXPECT_EQ(pager->contentOffset(), QPointF(390, 0));
  EXPECT_EQ(nav->viewControllers().size(), 1);
}

}  // namespace
