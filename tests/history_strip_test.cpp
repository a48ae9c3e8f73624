// The history's strip of page titles: the highlighted title, selection by tap and by code,
// and what an unchanged or impossible selection leaves alone.
#include <gtest/gtest.h>

#include "Common/View/GradientLabel.h"
#include "Common/View/Theme.h"
#include "Core/UtilsStore.h"
#include "Module/History/View/HistoryIndicatorView.h"
#include "support/DrainEvents.h"

namespace {

class HistoryStrip : public ::testing::Test {
 protected:
  // Titles and size are set before reloadData(), and the closing layout pass makes the cells, so a
  // test body can ask for them at once.
  void SetUp() override {
    strip_.dataList = {"All", "Face Swap", "Baby Face", "Age Changer"};
    strip_.resize(390, HistoryIndicatorView::kItemHeight);
    strip_.onItemClick = [this](int i) { clicks_ << i; };
    strip_.reloadData();
    strip_.show();
    strip_.collectionView()->layoutIfNeeded();
  }
  // Lays out first because a reload or a scroll leaves cells to be made by the next pass. The
  // result is null when no such cell stands at the index; lit() and plain() then both answer
  // false, so a title that is not lit is not thereby plain.
  HistoryIndicatorItemView* item(int i) {
    strip_.collectionView()->layoutIfNeeded();
    return dynamic_cast<HistoryIndicatorItemView*>(strip_.collectionView()->cellForItem({0, i}));
  }
  bool lit(int i) {
    HistoryIndicatorItemView* cell = item(i);
    return cell && cell->tv()->font() == Theme::font(Theme::kMedium, 20) &&
           cell->tv()->gradientColors() == UtilsStore::themeGradientColors() &&
           cell->contentBackground() == Theme::textColor(0.1);
  }
  // An unselected title keeps the gradient label but gets two equal colours, which draw as one
  // flat colour.
  bool plain(int i) {
    HistoryIndicatorItemView* cell = item(i);
    return cell && cell->tv()->font() == Theme::font(Theme::kMedium, 18) &&
           cell->tv()->gradientColors() == QList<QColor>({Theme::textColor(0.51), Theme::textColor(0.51)}) &&
           cell->contentBackground().alpha() == 0;
  }

  HistoryIndicatorView strip_;
  QList<int> clicks_;
};

TEST_F(HistoryStrip, StartsOnAllAndATapLightsTheTappedTitle) {
  EXPECT_TRUE(lit(0));
  for (int i = 1; i < 4; ++i) EXPECT_TRUE(plain(i));
  ASSERT_TRUE(item(2));
  EXPECT_EQ(item(2)->width(), qRound(HistoryIndicatorView::itemWidth("Baby Face")));
  EXPECT_EQ(item(2)->height(), 40);
  EXPECT_EQ(item(2)->tv()->text(), "Baby Face");

  strip_.didSelectItemAt(strip_.collectionView(), {0, 2});
  EXPECT_EQ(clicks_, QList<int>{2});
  EXPECT_EQ(strip_.selectIndex, 2);
  EXPECT_EQ(strip_.selectTitle, QString("Baby Face"));
  EXPECT_TRUE(lit(2));
  EXPECT_TRUE(plain(0));
}

TEST_F(HistoryStrip, AnUnchangedOrImpossibleIndexReloadsNothing) {
  const int before = strip_.reloadCount();
  // With four titles the valid indexes are 0 to 3: 0 is the current one, -1 lies below the range
  // and 4 is the first past its end.
  for (int i : {0, -1, 4, 99}) {
    strip_.select(i, true, false);
    EXPECT_EQ(strip_.reloadCount(), before) << i;
    EXPECT_EQ(strip_.selectIndex, 0);
  }
  strip_.select(3, false, false);
  EXPECT_EQ(strip_.reloadCount(), before + 1);
  EXPECT_TRUE(lit(3));
  // Forced, the same index reloads again (and centres it again).
  strip_.select(3, false, true);
  EXPECT_EQ(strip_.reloadCount(), before + 2);
#ifdef QT_NO_DEBUG
  // Release builds ignore a forced index out of range instead of reading past the titles.
  strip_.select(7, false, true);
  EXPECT_EQ(strip_.reloadCount(), before + 2);
  EXPECT_EQ(strip_.selectIndex, 3);
#endif
}

TEST_F(HistoryStrip, TheSelectedTitleIsCentredWhenTheStripIsNarrower) {
  strip_.resize(200, HistoryIndicatorView::kItemHeight);
  strip_.collectionView()->layoutIfNeeded();
  strip_.select(2, false, false);
  strip_.collectionView()->layoutIfNeeded();
  const auto frame = strip_.collectionView()->layoutAttributesForItem({0, 2});
  ASSERT_TRUE(frame);
  // The frame is in content coordinates, so the scroll offset is taken off to get the place within
  // the visible strip. Its middle is 200 / 2 = 100, with one point of slack for rounding.
  const qreal centre = frame->frame.center().x() - strip_.collectionView()->contentOffset().x();
  EXPECT_NEAR(centre, 100, 1.0);
}

#ifndef QT_NO_DEBUG
// The debug side of the release-only lines above. The strip is built inside the death statement,
// so it lives in the child process that gtest runs the statement in, and the message there has to
// match "forced index".
TEST(HistoryStripDeath, AForcedIndexOutOfRangeAsserts) {
  EXPECT_DEATH(
      {
        HistoryIndicatorView strip;
        strip.dataList = {"All"};
        strip.select(3, false, true);
      },
      "forced index");
}
#endif

}  // namespace
