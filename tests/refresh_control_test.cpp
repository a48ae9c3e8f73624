// Pull to refresh: how far a pull must go, what a release starts, the room the spinner keeps
// while refreshing, its end on every path (also from inside the action), and the home feed's
// control placed the status bar's height lower.
#include <gtest/gtest.h>

#include <QPointer>
#include <QSignalSpy>
#include <QTest>

#include "Core/UtilsStore.h"
#include "Module/Index/view/OffsetableRefreshControl.h"
#include "platform/foundation/Scheduler.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/CollectionViewFlowLayout.h"
#include "platform/ui/RefreshControl.h"
#include "platform/ui/ScrollView.h"
#include "support/Pointer.h"

using namespace platform;

namespace {

class RefreshFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    view = std::make_unique<ScrollView>();
    view->resize(390, 844);
    view->setContentSize(QSizeF(390, 400));  // shorter than the view: it cannot scroll
    control = new RefreshControl();
    view->setRefreshControl(control);
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    pointer = std::make_unique<Pointer>(view.get(), &time.scheduler);
  }
  // A pull of `points` as the content moves: the pointer goes twice as far, plus the
  // travel that only tells a drag from a press.
  void pull(int points, int from = 100) {
    pointer->drag({200, from}, {200, from + 2 * points + kThreshold}, 10, 20);
  }
  void settle() { time.scheduler.advance(400); }

  static constexpr int kThreshold = 10;
  ScopedVirtualTime time;
  std::unique_ptr<ScrollView> view;
  QPointer<RefreshControl> control;
  std::unique_ptr<Pointer> pointer;
};

TEST_F(RefreshFixture, APullFarEnoughStartsOneRefreshAndTheContentRestsBelowTheSpinner) {
  QSignalSpy changes(control.data(), &RefreshControl::valueChanged);
  EXPECT_TRUE(view->canScrollVertically());
  EXPECT_FALSE(control->isVisible());
  EXPECT_EQ(control->frame(), QRectF(0, -60, 390, 60));

  struct Case {
    int pull;
    bool refreshes;
  } cases[] = {{40, false}, {75, false}, {90, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pull);
    pointer->press({200, 100});
    for (int i = 1; i <= 10; ++i) pointer->moveTo({200, 100 + (2 * c.pull + kThreshold) * i / 10}, 20);
    // Half as far as the pointer; the spinner shows as it comes into view.
    EXPECT_NEAR(view->contentOffset().y(), -c.pull, 3);
    EXPECT_TRUE(control->isVisible());
    EXPECT_NEAR(control->pullDistance(), c.pull, 3);
    time.scheduler.advance(200);
    pointer->release({200, 100 + 2 * c.pull + kThreshold});
    settle();
    EXPECT_EQ(changes.size(), c.refreshes ? 1 : 0);
    EXPECT_EQ(control->isRefreshing(), c.refreshes);
    EXPECT_EQ(control->indicator()->isAnimating(), c.refreshes);
    EXPECT_EQ(view->contentOffset(), QPointF(0, c.refreshes ? -60 : 0));
    EXPECT_EQ(control->isVisible(), c.refreshes);
    // The spinner in view, in the room above the content.
    if (c.refreshes) {
      EXPECT_EQ(control->geometry(), QRect(0, 0, 390, 60));
    }
  }

  // Pulled again while refreshing: nothing more starts, and the content comes back to the room.
  pull(120);
  settle();
  EXPECT_EQ(changes.size(), 1);
  EXPECT_EQ(view->contentOffset(), QPointF(0, -60));

  control->endRefreshing();
  EXPECT_FALSE(control->isRefreshing());
  settle();
  EXPECT_EQ(view->contentOffset(), QPointF(0, 0));
  EXPECT_FALSE(control->isVisible());
  EXPECT_FALSE(control->indicator()->isAnimating());
  control->endRefreshing();  // a second end changes nothing
  EXPECT_EQ(view->contentOffset(), QPointF(0, 0));

  // And the next pull starts the next refresh.
  pull(100);
  settle();
  EXPECT_EQ(changes.size(), 2);
}

// The spinner is seen: while the content is pulled, and turning for as long as the refresh
// runs, in the room above the content.
TEST_F(RefreshFixture, TheSpinnerShowsWhilePulledAndForAsLongAsTheRefreshRuns) {
  ActivityIndicatorView* spinner = control->indicator();
  const auto seen = [&] {
    const QRect shown(spinner->mapTo(view.get(), QPoint()), spinner->size());
    return control->isVisible() && spinner->isVisible() && view->rect().contains(shown);
  };
  EXPECT_FALSE(control->isVisible());
  pointer->press({200, 100});
  for (int y = 110; y <= 100 + 2 * 100 + kThreshold; y += 10) pointer->moveTo({200, y}, 20);
  EXPECT_TRUE(seen()) << "pulled";
  EXPECT_FALSE(spinner->isAnimating());
  pointer->release({200, 100 + 2 * 100 + kThreshold});
  settle();
  ASSERT_TRUE(control->isRefreshing());
  for (int i = 0; i < 4; ++i) {
    const int phase = spinner->phase();
    time.scheduler.advance(250);
    EXPECT_TRUE(seen()) << "refreshing, " << (i + 1) * 250 << " ms";
    EXPECT_NE(spinner->phase(), phase) << "turning";
  }
  control->endRefreshing();
  settle();
  EXPECT_FALSE(control->isVisible());
}

TEST_F(RefreshFixture, ARefreshEndedRightAwayOrMidPullLeavesTheContentAtItsTop) {
  // The action answers at once (a stored answer): the spinner stops, no room stays.
  QObject::connect(control.data(), &RefreshControl::valueChanged, control.data(), [this] { control->endRefreshing(); });
  pull(100);
  settle();
  EXPECT_FALSE(control->isRefreshing());
  EXPECT_EQ(view->contentOffset(), QPointF(0, 0));
  EXPECT_FALSE(control->isVisible());

  // Ended while the user still holds the content down (in the room, and a little past it,
  // short of a new pull): it comes back at the release.
  control->disconnect();
  control->beginRefreshing();
  EXPECT_EQ(view->contentOffset(), QPointF(0, 0));  // no scroll of its own
  pointer->press({200, 100});
  for (int i = 1; i <= 5; ++i) pointer->moveTo({200, 100 + 20 * i}, 20);
  EXPECT_NEAR(view->contentOffset().y(), -75, 3);
  control->endRefreshing();
  time.scheduler.advance(200);
  pointer->release({200, 200});
  settle();
  EXPECT_FALSE(control->isRefreshing());
  EXPECT_EQ(view->contentOffset(), QPointF(0, 0));
}

TEST_F(RefreshFixture, OnlyTheTopPulls) {
  QSignalSpy changes(control.data(), &RefreshControl::valueChanged);
  view->setContentSize(QSizeF(390, 3000));
  view->setContentOffset({0, 1000});
  // Dragged down from the middle of the content: it scrolls, and stops at the top.
  pointer->drag({200, 100}, {200, 400}, 10, 20);
  settle();
  EXPECT_NEAR(view->contentOffset().y(), 1000 - 290, 3);
  EXPECT_EQ(changes.size(), 0);
  // The far end does not stretch.
  view->setContentOffset(view->maximumContentOffset());
  pointer->drag({200, 700}, {200, 300}, 10, 20);
  EXPECT_EQ(view->contentOffset(), view->maximumContentOffset());
  // Without the control, the top does not give either.
  view->setContentOffset({0, 0});
  view->setRefreshControl(nullptr);
  pull(100);
  EXPECT_EQ(view->contentOffset(), QPointF(0, 0));
  view->setContentSize(QSizeF(390, 400));
  EXPECT_FALSE(view->canScrollVertically());
}

// A list whose rows change while the user holds it down, as when an answer lands mid-pull.
class Rows : public CollectionViewDataSource {
 public:
  int count = 20;
  int numberOfItemsInSection(CollectionView*, int) override { return count; }
  CollectionViewCell* cellForItemAt(CollectionView* cv, const IndexPath& ip) override {
    return cv->dequeueReusableCell("row", ip);
  }
};

TEST(RefreshCollection, AReloadMidPullLeavesTheContentWhereTheUserHoldsIt) {
  ScopedVirtualTime time;
  Rows rows;
  auto* layout = new CollectionViewFlowLayout();  // the list takes it
  layout->setItemSize({390, 100});
  CollectionView list(layout);
  list.resize(390, 844);
  list.registerCell<CollectionViewCell>("row");
  list.setDataSource(&rows);
  auto* control = new RefreshControl();
  list.setRefreshControl(control);
  list.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
  QSignalSpy changes(control, &RefreshControl::valueChanged);
  Pointer pointer(&list, &time.scheduler);

  pointer.press({200, 100});
  for (int i = 1; i <= 10; ++i) pointer.moveTo({200, 100 + 21 * i}, 20);
  EXPECT_NEAR(list.contentOffset().y(), -100, 3);
  rows.count = 3;  // shorter than the view now
  list.reloadData();
  list.layoutIfNeeded();
  EXPECT_NEAR(list.contentOffset().y(), -100, 3);
  time.scheduler.advance(200);
  pointer.release({200, 310});
  EXPECT_EQ(changes.size(), 1);
  // And again while it slides into the room.
  time.scheduler.advance(100);
  rows.count = 30;
  list.reloadData();
  list.layoutIfNeeded();
  EXPECT_LT(list.contentOffset().y(), -60);
  time.scheduler.advance(400);
  EXPECT_EQ(list.contentOffset(), QPointF(0, -60));
  control->endRefreshing();
  time.scheduler.advance(400);
  EXPECT_EQ(list.contentOffset(), QPointF(0, 0));
}

TEST_F(RefreshFixture, TheFeedsControlSitsTheStatusBarsHeightLower) {
  auto* feedControl = new OffsetableRefreshControl();
  const qreal statusBar = UtilsStore::statusBarHeight();
  EXPECT_GT(statusBar, 0);
  EXPECT_EQ(feedControl->offset(), statusBar);
  feedControl->setOverrideUserInterfaceStyle(RefreshControl::InterfaceStyle::Dark);
  EXPECT_GT(feedControl->indicator()->color().lightness(), 200);
  // A list whose top runs under the status bar, as the feed's.
  view->setContentInset(QMarginsF(0, -statusBar, 0, 60));
  view->setRefreshControl(feedControl);
  EXPECT_EQ(view->refreshControl(), feedControl);
  EXPECT_TRUE(control.isNull());  // the scroll view let the old one go
  EXPECT_EQ(feedControl->frame(), QRectF(0, statusBar - 60 + statusBar, 390, 60));

  QSignalSpy changes(feedControl, &RefreshControl::valueChanged);
  pull(100);
  settle();
  ASSERT_EQ(changes.size(), 1);
  // Resting over the room, the spinner starts right below the status bar.
  EXPECT_EQ(view->contentOffset(), QPointF(0, statusBar - 60));
  EXPECT_EQ(feedControl->geometry().top(), qRound(statusBar));
  feedControl->endRefreshing();
  settle();
  EXPECT_EQ(view->contentOffset(), QPointF(0, statusBar));

  feedControl->setOffset(0);
  EXPECT_EQ(feedControl->frame(), QRectF(0, statusBar - 60, 390, 60));
}

}  // namespace
