// The questionnaire's progress bars, the guide's page dots and the value animator.
#include <gtest/gtest.h>

#include <QImage>

#include <vector>

#include "Common/View/CustomPageContorl.h"
#include "Common/View/ProgressIndicatorView.h"
#include "Common/View/Theme.h"
#include "Common/View/ValueAnimator.h"
#include "platform/foundation/Scheduler.h"
#include "platform/ui/ImageAssets.h"
#include "platform/ui/ImageView.h"
#include "support/QtPrinters.h"

namespace {

TEST(ProgressIndicatorViewTest, ThreeBarsTheFirstInTheThemeGreenTheOthersTranslucentWhite) {
  ProgressIndicatorView view;
  EXPECT_EQ(view.totalIndicators(), 3);
  EXPECT_EQ(view.currentIndicatorIndex(), 0);
  EXPECT_EQ(view.sizeHint(), QSize(3 * 32 + 2 * 10, 5));
  view.resize(view.sizeHint());
  view.show();
  ASSERT_EQ(view.indicators().size(), 3);
  const int xs[] = {0, 42, 84};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(view.indicators()[i]->geometry(), QRect(xs[i], 0, 32, 5));
  }
  EXPECT_EQ(view.indicatorColor(0), Theme::themeGreen());
  EXPECT_EQ(view.indicatorColor(1), Theme::textColor(0.5));
  EXPECT_EQ(view.indicatorColor(2), Theme::textColor(0.5));

  // As drawn: the middle of the first bar is the green, of the second the white at half.
  QImage image(view.size(), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::black);
  view.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
  EXPECT_EQ(image.pixelColor(16, 2), Theme::themeGreen());
  const QColor second = image.pixelColor(42 + 16, 2);
  EXPECT_NEAR(second.red(), 128, 2);
  EXPECT_EQ(image.pixelColor(37, 2), QColor(Qt::black));  // the gap between them

  // A later index colours every bar up to it.
  view.setCurrentIndicatorIndex(1);
  EXPECT_EQ(view.indicatorColor(1), Theme::themeGreen());
  EXPECT_EQ(view.indicatorColor(2), Theme::textColor(0.5));
}

struct DotsCase {
  int index;
  int xs[3];
  int widths[3];
  int current;  // -1: none
};

TEST(CustomPageContorlTest, TheCurrentDotIsAWideGreenPillTheOthersSmallTranslucentDots) {
  const QImage currentImage = platform::imageNamed("guide_page_contor_1");
  const QImage otherImage = platform::imageNamed("guide_page_contor_2");
  ASSERT_FALSE(currentImage.isNull());
  ASSERT_FALSE(otherImage.isNull());

  CustomPageContorl dots;
  ASSERT_EQ(dots.array().size(), 3);
  const QList<platform::ImageView*> built = dots.array();
  const auto expectDots = [&](const DotsCase& c) {
    EXPECT_EQ(dots.array(), built);  // the same dots, restyled
    for (int k = 0; k < 3; ++k) {
      SCOPED_TRACE(k);
      platform::ImageView* dot = dots.array()[k];
      EXPECT_EQ(dot->geometry(), QRect(c.xs[k], 0, c.widths[k], 8));
      EXPECT_EQ(dot->cornerRadius(), 4);
      EXPECT_EQ(dot->backgroundColor(), k == c.current ? Theme::themeGreen() : Theme::textColor(0.3));
      EXPECT_EQ(dot->image(), k == c.current ? currentImage : otherImage);
    }
  };
  // As built: the first page current.
  EXPECT_EQ(dots.sizeHint(), QSize(48, 8));
  expectDots({0, {0, 24, 40}, {16, 8, 8}, 0});

  const DotsCase cases[] = {
      {2, {0, 16, 32}, {8, 8, 16}, 2},
      {1, {0, 16, 40}, {8, 16, 8}, 1},
      {0, {0, 24, 40}, {16, 8, 8}, 0},
      {3, {0, 16, 32}, {8, 8, 8}, -1},  // no such page: all small
      {-1, {0, 16, 32}, {8, 8, 8}, -1},
  };
  for (const DotsCase& c : cases) {
    SCOPED_TRACE(c.index);
    dots.setCurrentPage(c.index);
    expectDots(c);
  }
}

TEST(CustomPageContorlTest, DrawnTheCurrentPillIsGreenAndANewCountBuildsTheDotsAgain) {
  CustomPageContorl dots;
  dots.resize(dots.sizeHint());
  QImage image(dots.size(), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::black);
  dots.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
  // The pill's middle row, under the artwork's light, is the theme green; the gap is bare.
  const QColor pill = image.pixelColor(8, 6);
  EXPECT_NEAR(pill.green(), Theme::themeGreen().green(), 12);
  EXPECT_GT(pill.green(), pill.blue() + 100);
  EXPECT_EQ(image.pixelColor(20, 4), QColor(Qt::black));
  EXPECT_GT(image.pixelColor(28, 4).red(), 40);  // a translucent white dot

  dots.setCurrentPage(1);
  dots.setCount(5);
  ASSERT_EQ(dots.array().size(), 5);
  EXPECT_EQ(dots.sizeHint(), QSize(6 * 8 + 4 * 8, 8));
  EXPECT_EQ(dots.array()[1]->geometry(), QRect(16, 0, 16, 8));
  EXPECT_EQ(dots.array()[4]->geometry(), QRect(72, 0, 8, 8));
}

// Virtual time: the display link ticks every 16 ms from the start.
TEST(ValueAnimatorTest, FirstFrameReportsFromPauseSkipsFramesAndCompletionFollowsTheEndValue) {
  platform::ScopedVirtualTime time;
  std::vector<std::pair<qint64, double>> values;
  std::vector<std::string> events;
  ValueAnimator animator(10, 20, 0.1, [&](double v) {
    values.emplace_back(time.scheduler.monotonicMs(), v);
    events.push_back("value");
  });
  animator.onCompletion = [&] {
    events.push_back("completion");
    EXPECT_FALSE(animator.isRunning());
  };
  animator.start();
  animator.start();  // no second link
  EXPECT_TRUE(animator.isRunning());
  EXPECT_EQ(time.scheduler.activeTimerCount(), 1);

  time.scheduler.advance(15);
  EXPECT_TRUE(values.empty());
  time.scheduler.advance(1);  // the first frame: 16 ms
  ASSERT_EQ(values.size(), 1u);
  EXPECT_EQ(values[0], std::make_pair(qint64(16), 10.0));
  EXPECT_EQ(animator.startTime(), 16);

  time.scheduler.advance(16);  // 16 ms in
  ASSERT_EQ(values.size(), 2u);
  EXPECT_NEAR(values[1].second, 11.6, 1e-9);

  animator.isPause = true;
  time.scheduler.advance(48);  // frames at 48, 64 and 80: nothing
  EXPECT_EQ(values.size(), 2u);
  animator.isPause = false;
  time.scheduler.advance(16);  // at 96 ms: 80 ms in, as if it had never paused
  ASSERT_EQ(values.size(), 3u);
  EXPECT_NEAR(values[2].second, 18.0, 1e-9);

  time.scheduler.advance(16);  // 96 ms in: not past the duration yet
  EXPECT_NEAR(values.back().second, 19.6, 1e-9);
  EXPECT_TRUE(animator.isRunning());
  time.scheduler.advance(16);  // 112 ms in: the end value, then the completion
  EXPECT_DOUBLE_EQ(values.back().second, 20.0);
  EXPECT_EQ(events, (std::vector<std::string>{"value", "value", "value", "value", "value", "completion"}));
  EXPECT_FALSE(animator.isRunning());
  EXPECT_EQ(time.scheduler.activeTimerCount(), 0);

  time.scheduler.advance(100);
  EXPECT_EQ(events.size(), 6u);
}

TEST(ValueAnimatorTest, EasingShapesTheValueAndTheOwnerMayEndTheAnimatorFromItsCallbacks) {
  platform::ScopedVirtualTime time;
  std::vector<double> values;
  // A quadratic ease-in.
  const auto easeIn = [](double t, double d) { return (t / d) * (t / d); };
  auto* animator = new ValueAnimator(0, 100, 0.032, [&](double v) { values.push_back(v); }, easeIn);
  animator->onCompletion = [&] { delete animator; };
  animator->start();
  time.scheduler.advance(16 * 4);  // from, 16 ms, 32 ms (not past), 48 ms: end and completion
  EXPECT_EQ(values, (std::vector<double>{0, 25, 100, 100}));
  EXPECT_EQ(time.scheduler.activeTimerCount(), 0);

  // Ended from the value callback: no further frame.
  values.clear();
  ValueAnimator* second = nullptr;
  second = new ValueAnimator(0, 1, 1, [&](double v) {
    values.push_back(v);
    if (values.size() == 2) delete second;
  });
  second->start();
  time.scheduler.advance(16 * 5);
  EXPECT_EQ(values.size(), 2u);
  EXPECT_EQ(time.scheduler.activeTimerCount(), 0);
}

}  // namespace
