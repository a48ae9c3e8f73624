// The age ruler and picker: the value of an offset, where a released drag settles, what the
// picker shows and allows at the ends of the scale, and the strip's cells.
#include <gtest/gtest.h>

#include <QTest>

#include <memory>

#include "Core/UtilsStore.h"
#include "Module/Vorlix/AgePickerView.h"
#include "Module/Vorlix/YQScrollRulerViewH.h"
#include "platform/foundation/Scheduler.h"
#include "support/DrainEvents.h"

using platform::IndexPath;

namespace {

struct Reports : YQScrollRulerDelegate {
  QList<double> values;
  void rulerValueChanged(double value) override { values.append(value); }
};

class AgePickerTest : public ::testing::Test {
 protected:
  void SetUp() override { picker = std::make_unique<AgePickerView>(); }
  void TearDown() override {
    picker.reset();
    drainEvents();
  }
  YQScrollRulerViewH* ruler() { return picker->rulerView(); }
  platform::CollectionView* strip() { return ruler()->lazyCollectionView(); }
  void settle() { time.scheduler.advance(400); }

  platform::ScopedVirtualTime time;
  std::unique_ptr<AgePickerView> picker;
};

TEST_F(AgePickerTest, AFreshPickerShowsSixtyFiveAndMovesItsRulerThere) {
  EXPECT_EQ(picker->currentAge(), 65);
  EXPECT_EQ(picker->ageLabel()->text(), "65");  // before the ruler has said anything
  EXPECT_EQ(picker->height(), AgePickerView::kPreferredHeight);
  settle();
  EXPECT_EQ(strip()->contentOffset(), QPointF(144, 0));
  EXPECT_EQ(picker->currentAge(), 65);
  EXPECT_EQ(picker->ageLabel()->text(), "65");
  EXPECT_TRUE(picker->subButton()->isEnabled());
  EXPECT_TRUE(picker->addButton()->isEnabled());

  // Ages 5 to 105 in steps of 5: ten cells of two steps between a head and a footer.
  EXPECT_EQ(ruler()->stepNum(), 10);
  EXPECT_EQ(strip()->numberOfItemsInSection(0), 12);
  EXPECT_EQ(strip()->maximumContentOffset().x(), 240);
  EXPECT_EQ(ruler()->geometry(), QRect(0, 28, int(UtilsStore::screenWidth() - 94), 49));
}

TEST_F(AgePickerTest, AnOffsetIsWholeStepsWithARemainderAboveFiveRoundingUp) {
  settle();
  Reports reports;
  ruler()->setDelegate(&reports);
  const struct {
    qreal offset;
    double value;
    int shown;  // what the picker makes of it
  } cases[] = {{0, 5, 5},       {5, 5, 5},     {5.9, 5, 5},     {6, 10, 10},      {17, 10, 10},
               {18, 15, 15},    {29, 15, 15},  {30, 20, 20},    {228, 100, 100},  {240, 105, 105},
               {-30, -5, 5},    {-6, 5, 5},    {260, 115, 105}, {250, 110, 105}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.offset);
    reports.values.clear();
    strip()->setContentOffset({c.offset, 0});
    ASSERT_EQ(reports.values.size(), 1);
    EXPECT_EQ(reports.values.first(), c.value);
    picker->rulerValueChanged(c.value);
    EXPECT_EQ(picker->currentAge(), c.shown);
    EXPECT_EQ(picker->ageLabel()->text(), QString::number(c.shown));
  }
}

TEST_F(AgePickerTest, ALetGoRulerSettlesOnTheNearerTick) {
  settle();
  const struct {
    qreal released;
    qreal settled;
    int age;
  } cases[] = {{149, 144, 65}, {150, 156, 70}, {144, 144, 65}, {5, 0, 5}, {6, 12, 10}, {239, 240, 105}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.released);
    // The drag's end without deceleration and the end of a deceleration settle alike.
    for (bool afterDeceleration : {false, true}) {
      strip()->setContentOffset({c.released, 0});
      if (afterDeceleration)
        ruler()->scrollViewDidEndDecelerating(strip());
      else
        ruler()->scrollViewDidEndDragging(strip(), false);
      settle();
      EXPECT_EQ(strip()->contentOffset(), QPointF(c.settled, 0));
      EXPECT_EQ(picker->currentAge(), c.age);
      EXPECT_EQ(picker->ageLabel()->text(), QString::number(c.age));
    }
  }
  // A drag let go while the strip still moves settles only once the motion ends.
  strip()->setContentOffset({150, 0});
  ruler()->scrollViewDidEndDragging(strip(), true);
  settle();
  EXPECT_EQ(strip()->contentOffset(), QPointF(150, 0));
}

TEST_F(AgePickerTest, AnAnimatedScrollReportsWholeStepsAtItsEnd) {
  settle();
  Reports reports;
  ruler()->setDelegate(&reports);
  strip()->setContentOffset({155, 0});
  reports.values.clear();
  ruler()->scrollViewDidEndScrollingAnimation(strip());
  EXPECT_EQ(reports.values, QList<double>{65});  // 155 / 12 = 12 steps, no rounding
}

TEST_F(AgePickerTest, TheButtonsStepFiveYearsAndStopAtTheEndsOfTheScale) {
  settle();
  picker->onAdd();
  settle();
  EXPECT_EQ(picker->currentAge(), 70);
  EXPECT_EQ(strip()->contentOffset(), QPointF(156, 0));
  picker->onSubtration();
  picker->onSubtration();
  settle();
  EXPECT_EQ(picker->currentAge(), 65);  // the second press went to the same place

  // At 5: minus is off and does nothing.
  strip()->setContentOffset({0, 0});
  EXPECT_EQ(picker->currentAge(), 5);
  EXPECT_FALSE(picker->subButton()->isEnabled());
  EXPECT_TRUE(picker->addButton()->isEnabled());
  picker->onSubtration();
  settle();
  EXPECT_EQ(strip()->contentOffset(), QPointF(0, 0));
  EXPECT_EQ(picker->currentAge(), 5);

  // From 100, plus goes to 105, where plus is off and does nothing.
  strip()->setContentOffset({228, 0});
  EXPECT_EQ(picker->ageLabel()->text(), "100");
  picker->onAdd();
  settle();
  EXPECT_EQ(strip()->contentOffset(), QPointF(240, 0));
  EXPECT_EQ(picker->currentAge(), 105);
  EXPECT_EQ(picker->ageLabel()->text(), "105");
  EXPECT_FALSE(picker->addButton()->isEnabled());
  EXPECT_TRUE(picker->subButton()->isEnabled());
  picker->onAdd();
  settle();
  EXPECT_EQ(strip()->contentOffset(), QPointF(240, 0));
  // A click on a disabled button does nothing either.
  QTest::mouseClick(picker->addButton(), Qt::LeftButton);
  settle();
  EXPECT_EQ(picker->currentAge(), 105);
  EXPECT_EQ(picker->maxLabel()->text(), "100");  // the caption stays as designed
}

TEST_F(AgePickerTest, ADragThroughTheWindowSettlesOnATick) {
  picker->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(picker.get()));
  settle();
  QWindow* window = picker->windowHandle();
  const QPoint from = ruler()->geometry().center();
  QTest::mousePress(window, Qt::LeftButton, {}, from);
  for (int i = 1; i <= 10; ++i) {
    time.scheduler.advance(20);
    QTest::mouseMove(window, from - QPoint(i * 4 + 3, 0));
  }
  time.scheduler.advance(200);  // rests: no flick
  QTest::mouseRelease(window, Qt::LeftButton, {}, from - QPoint(43, 0));
  settle();
  const qreal offset = strip()->contentOffset().x();
  EXPECT_GT(offset, 144);
  EXPECT_EQ(std::fmod(offset, 12.0), 0.0);
  EXPECT_EQ(picker->currentAge(), int(5 + offset / 12 * 5));
}

TEST_F(AgePickerTest, CellsKeepOneTickGroupEachAcrossReuse) {
  settle();
  for (int pass = 0; pass < 2; ++pass) {
    strip()->reloadData();
    strip()->layoutIfNeeded();
    int checked = 0;
    for (int item = 1; item <= 10; ++item, ++checked) {
      platform::CollectionViewCell* cell = strip()->cellForItem({0, item});
      if (!cell) break;  // past the live area
      const auto groups = cell->findChildren<YQRulerView*>();
      ASSERT_EQ(groups.size(), 1);
      EXPECT_EQ(groups.first()->property("tag").toInt(), YQScrollRulerViewH::kRulerTag);
      EXPECT_EQ(groups.first()->tickRects(),
                (QList<QRectF>{QRectF(0, 18.5, 2, 12), QRectF(12, 22.5, 2, 4)}));
      EXPECT_EQ(cell->width(), 24);
    }
    EXPECT_GE(checked, 8);
  }
  strip()->setContentOffset({240, 0});
  strip()->layoutIfNeeded();
  platform::CollectionViewCell* footer = strip()->cellForItem({0, 11});
  ASSERT_NE(footer, nullptr);
  const auto closing = footer->findChildren<YQFooterRulerView2*>();
  ASSERT_EQ(closing.size(), 1);
  EXPECT_EQ(closing.first()->footerMaxValue, 105);
  EXPECT_EQ(closing.first()->tickRect(), QRectF(0, 18.5, 1, 12));
}

}  // namespace
