// The finished picture's helpers: the crop to an output size, the gradient watermark and
// its size, and the gradient label that draws it.
#include <gtest/gtest.h>

#include <QPainter>

#include "Common/Extension/UIImageExtension.h"
#include "Common/View/GradientLabel.h"
#include "Core/UtilsStore.h"
#include "platform/foundation/DeviceProfile.h"

namespace {

// Each pixel tells where it came from: red and green hold x, blue holds y.
QImage addressed(int w, int h, qreal ratio = 1) {
  // RGB32 carries no alpha, so the channels that hold the coordinates come back from pixel()
  // exactly as they were set.
  QImage image(w, h, QImage::Format_RGB32);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) image.setPixel(x, y, qRgb(x & 0xff, x >> 8, y & 0xff));
  // The ratio is only a tag: setPixel and width() count device pixels whatever it is, so the
  // addresses stay the same at 3 as at 1.
  image.setDevicePixelRatio(ratio);
  return image;
}

// Reads back the place in the source that a crop's top left pixel was taken from. For x = 500 red
// holds 244 and green 1, and 244 | (1 << 8) is 500 again. Only the low eight bits of y are kept,
// so a crop starting at row 256 would read as row 0.
QPoint origin(const QImage& crop) {
  const QRgb p = crop.pixel(0, 0);
  return QPoint(qRed(p) | (qGreen(p) << 8), qBlue(p));
}

TEST(CropTest, ToEachOutputSize) {
  const struct {
    QSize picture;
    SizeType size;
    QSize expected;
    // Left edge of the crop, which is centred across the picture. For 9:16 out of 1000 x 1000 the
    // width is 1000 * 9 / 16 = 562.5, cut to 562, and (1000 - 562) / 2 = 219.
    int x;
  } cases[] = {
      {{1000, 1000}, SizeType::size_9_16, {562, 1000}, 219},
      {{1000, 2000}, SizeType::size_1_1, {1000, 1000}, 0},  // taller: the top
      {{1000, 1000}, SizeType::size_3_4, {750, 1000}, 125},
      {{1000, 1000}, SizeType::size_4_5, {800, 1000}, 100},
      {{2000, 1000}, SizeType::size_1_1, {1000, 1000}, 500},
      {{900, 1200}, SizeType::size_3_4, {900, 1200}, 0},    // the aspect already fits
      {{500, 2000}, SizeType::size_4_5, {500, 625}, 0},
  };
  for (const auto& c : cases) {
    const QImage picture = addressed(c.picture.width(), c.picture.height());
    const QImage crop = UIImage::cropped(picture, c.size);
    EXPECT_EQ(crop.size(), c.expected) << name(c.size).toStdString();
    EXPECT_EQ(origin(crop), QPoint(c.x, 0)) << name(c.size).toStdString();
    // Copies of a QImage that share their pixels also share the cache key, so a different key
    // shows that the crop does not simply hand back its input.
    EXPECT_NE(crop.cacheKey(), picture.cacheKey());  // a new picture, even when whole
  }
  // Pixels, keeping the picture's ratio.
  const QImage sharp = UIImage::cropped(addressed(300, 300, 3), SizeType::size_9_16);
  // 300 * 9 / 16 is 168.75, cut to 168. The sizes are device pixels and are not divided by the
  // ratio of 3.
  EXPECT_EQ(sharp.size(), QSize(168, 300));
  EXPECT_EQ(sharp.devicePixelRatio(), 3.0);
  EXPECT_TRUE(UIImage::cropped(QImage(), SizeType::size_1_1).isNull());
}

// The size is proportional to the width: 330 gives 24, so 600 gives 600 * 24 / 330 = 43.64. At 165
// that rule reaches 12 exactly, and at 100 it would give 7.27, which the floor raises to 12.
TEST(WatermarkTest, SizeFollowsThePictureWidthWithAFloor) {
  platform::DeviceProfile profile;
  profile.pointSize = {390, 844};
  // The current profile is shared by the whole process, so it is put back at the end. The checks
  // between are EXPECTs, which carry on after a failure and so still reach the reset.
  platform::DeviceProfile::setCurrentForTesting(profile);
  EXPECT_NEAR(UIImage::watermarkFontSize(600), 43.6, 0.05);
  EXPECT_DOUBLE_EQ(UIImage::watermarkFontSize(100), 12);
  EXPECT_DOUBLE_EQ(UIImage::watermarkFontSize(165), 12);
  EXPECT_DOUBLE_EQ(UIImage::watermarkFontSize(330), 24);
  platform::DeviceProfile::resetForTesting();
}

TEST(WatermarkTest, StampSitsTwentyPixelsInFromTheRightAndBottomInTheGradient) {
  QImage picture(600, 400, QImage::Format_RGB32);
  picture.fill(Qt::black);
  QFont font;
  font.setPixelSize(40);
  font.setWeight(QFont::Black);
  const QList<QColor> colors = UtilsStore::themeGradientColors();
  const QImage stamped = UIImage::addingWatermark(picture, "Pellora", font, colors);
  ASSERT_EQ(stamped.size(), picture.size());

  // The label's own measure gives the expected box, so the test holds with whichever font the
  // machine provides.
  const QSizeF box = GradientLabel::fittingSize("Pellora", font);
  const QRect stampRect(int(600 - box.width() - 20), int(400 - box.height() - 20), int(box.width()),
                        int(box.height()));
  // Grows to the smallest rectangle around every pixel that is no longer black, which is the area
  // the stamp really touched.
  QRect inked;
  for (int y = 0; y < 400; ++y)
    for (int x = 0; x < 600; ++x)
      if (stamped.pixelColor(x, y) != QColor(Qt::black)) inked |= QRect(x, y, 1, 1);
  ASSERT_FALSE(inked.isEmpty());
  // The one pixel of slack takes up the fractions that int() cut from the box's position and size.
  EXPECT_TRUE(stampRect.adjusted(-1, -1, 1, 1).contains(inked)) << inked.x() << "," << inked.y();
  // right() is the last inked column, not the one after it, so this lets smoothed edges reach
  // column 580 but go no further into the margin.
  EXPECT_LE(inked.right(), 600 - 20);
  EXPECT_LE(inked.bottom(), 400 - 20);

  // The ink runs from the first colour on the left to the second on the right.
  const auto brightest = [&](int x0, int x1) {
    // Glyph edges are blended with the black behind them. The brightest pixel of a strip is the
    // one least darkened, so its hue is nearest to the gradient's colour there.
    QColor best(Qt::black);
    for (int x = x0; x < x1; ++x)
      for (int y = inked.top(); y <= inked.bottom(); ++y)
        if (stamped.pixelColor(x, y).value() > best.value()) best = stamped.pixelColor(x, y);
    return best;
  };
  // Six columns at either end: wide enough to meet a solid part of a letter, narrow enough to stay
  // near the end colour.
  const QColor left = brightest(inked.left(), inked.left() + 6), right = brightest(inked.right() - 5, inked.right() + 1);
  EXPECT_GT(left.red(), left.green());   // "#FCAD94"
  EXPECT_GT(right.green(), right.red());  // "#B8F95B"

  EXPECT_TRUE(UIImage::addingWatermark(QImage(), "Pellora", font, colors).isNull());
}

TEST(WatermarkTest, TheApplicationsStampCropsFirstWhenThereIsASize) {
  QImage picture(1000, 1000, QImage::Format_RGB32);
  picture.fill(Qt::black);
  EXPECT_EQ(UIImage::appWatermarked(picture, SizeType::size_9_16).size(), QSize(562, 1000));
  const QImage whole = UIImage::appWatermarked(picture, std::nullopt);
  EXPECT_EQ(whole.size(), QSize(1000, 1000));
  // This probes a single pixel, so a change to the stamp's text, font or margin can put a gap
  // between letters here.
  EXPECT_NE(whole.pixelColor(900, 950), QColor(Qt::black));  // stamped near the corner
  EXPECT_TRUE(UIImage::appWatermarked(QImage(), SizeType::size_1_1).isNull());
}

TEST(GradientLabelTest, WithoutColoursNoTextIsDrawn) {
  GradientLabel label;
  QFont font;
  font.setPixelSize(24);
  label.setFont(font);
  label.setText("home");
  // The hint comes from the font and the text, so both have to be set before it is asked for.
  label.resize(label.sizeHint());
  const auto inked = [&] {
    QImage image(label.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    // Empty flags leave out the window background that render() paints by default. With it, pixels
    // without any text would be counted as ink.
    label.render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) n += image.pixelColor(x, y).alpha() > 0;
    return n;
  };
  // A new label already has a gradient, red to blue, so text shows before any colours are chosen.
  EXPECT_EQ(label.gradientColors(), QList<QColor>({QColor(Qt::red), QColor(Qt::blue)}));
  EXPECT_GT(inked(), 0);
  label.setGradientColors({});
  EXPECT_EQ(inked(), 0);
}

}  // namespace

TEST(DrawnPictureTest, FillsComeAtTheDisplaysDensityInTheSizeAskedFor) {
  // The phone profile says 3; the offscreen display has a density of 1: a button face drawn
  // at 3 would cost nine times its pixels and be shrunk again at every paint.
  platform::DeviceProfile profile;
  profile.scale = 3;
  platform::DeviceProfile::setCurrentForTesting(profile);
  const QImage face = UIImage::gradientImage(QList<QColor>{Qt::red, Qt::blue}, QSizeF(350, 65), 16, {0, 0.5}, {1, 0.5});
  const QImage fill = UIImage::imageWithColor(Qt::green, QSizeF(20.5, 10));
  EXPECT_EQ(face.devicePixelRatio(), 1.0);
  EXPECT_EQ(face.size(), QSize(350, 65));
  // Part of a pixel gets a whole one: 20.5 becomes 21.
  EXPECT_EQ(fill.size(), QSize(21, 10));
  EXPECT_EQ(face.pixelColor(0, 0).alpha(), 0);  // the rounded corner
  EXPECT_EQ(face.pixelColor(175, 32).alpha(), 255);
  platform::DeviceProfile::resetForTesting();
}
