// The questionnaire's progress bars, the guide's page dots and the value animator.
#include <gtest/gtest.h>

#include <QImage>

#include "Common/View/ProgressIndicatorView.h"
#include "Common/View/Theme.h"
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

}  // namespace
