// The pictures and clips the tool cards and the launch screens name are shipped, at the
// sizes those screens draw them.
#include <gtest/gtest.h>

#include <QFile>
#include <QImage>

#include "platform/ui/ImageAssets.h"
#include "support/Mp4Boxes.h"

TEST(LaunchAndToolAssets, PicturesAreShippedAtTheirSizeAndDrawSomething) {
  const struct {
    const char* name;
    QSize points;
  } pictures[] = {
      {"speedNormal", {32, 32}}, {"speedSelected", {32, 32}}, {"greenArrow", {16, 12}},
      {"launchBg", {390, 844}},  {"guide_bg", {390, 844}},
  };
  for (const auto& p : pictures) {
    SCOPED_TRACE(p.name);
    const QImage image = platform::imageNamed(p.name);
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ((QSizeF(image.size()) / image.devicePixelRatio()).toSize(), p.points);
    int painted = 0;
    for (int y = 0; y < image.height(); y += 2)
      for (int x = 0; x < image.width(); x += 2) painted += qAlpha(image.pixel(x, y)) > 0;
    EXPECT_GT(painted, image.width() * image.height() / 4 / 20);
  }
}

// Every clip we ship is VP9, which the good plugins decode (the launch's clips need no second
// decoder loaded beside the one the banner uses).
TEST(LaunchAndToolAssets, ShippedClipsAreShortVP9MoviesOfTheirShape) {
  const struct {
    const char* name;
    QSize size;
    double seconds;
  } clips[] = {
      {"guide_hellow", {390, 844}, 4},      {"guide0_compressed", {392, 580}, 4}, {"guide1_compressed", {392, 580}, 4},
      {"guide2_compressed", {392, 580}, 4}, {"face_swap_guide", {390, 560}, 4},   {"index_banner1", {384, 448}, 3},
      {"index_banner2", {384, 448}, 3},     {"custom", {360, 640}, 4},
  };
  QList<QByteArray> seen;
  for (const auto& c : clips) {
    SCOPED_TRACE(c.name);
    QFile file(QStringLiteral(":/videos/%1.mp4").arg(c.name));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray mp4 = file.readAll();
    EXPECT_EQ(mp4.mid(4, 4), "ftyp");
    EXPECT_TRUE(mp4.contains("vp09"));
    EXPECT_FALSE(mp4.contains("avc1"));
    EXPECT_NEAR(mp4Seconds(mp4), c.seconds, 0.1);
    EXPECT_EQ(mp4TrackSize(mp4), c.size);
    EXPECT_FALSE(seen.contains(mp4));
    seen << mp4;
  }
}
