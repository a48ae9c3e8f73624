// The image view (content modes, rounded clipping, fades, frame animation), the display
// link that drives it on virtual time, and pictures by asset name.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QPainter>

#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/Scheduler.h"
#include "platform/ui/DisplayLink.h"
#include "platform/ui/ImageAssets.h"
#include "platform/ui/ImageView.h"
#include "support/ConsoleCapture.h"

using namespace platform;
using Mode = ImageView::ContentMode;

namespace {

QImage solid(QColor color, QSize size = {20, 20}, qreal ratio = 1) {
  QImage image(size, QImage::Format_ARGB32_Premultiplied);
  image.fill(color);
  image.setDevicePixelRatio(ratio);
  return image;
}

// What the view paints, over nothing.
QImage grab(QWidget& w) {
  QImage image(w.size(), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  w.render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
  return image;
}

TEST(DisplayLinkTest, TicksEachFrameUntilInvalidatedEvenFromItsOwnCallback) {
  ScopedVirtualTime time;
  QList<qint64> stamps;
  std::unique_ptr<DisplayLink> link;
  link = std::make_unique<DisplayLink>([&](qint64 t) {
    stamps << t;
    if (stamps.size() == 3) link.reset();  // the owner goes from inside a frame
  });
  link->start();
  link->start();  // no second timer
  time.scheduler.advance(DisplayLink::kFrameMs * 10);
  EXPECT_EQ(stamps, QList<qint64>({16, 32, 48}));
  EXPECT_EQ(time.scheduler.activeTimerCount(), 0);

  int frames = 0;
  DisplayLink other([&](qint64) { ++frames; });
  other.start();
  time.scheduler.advance(40);
  other.invalidate();
  time.scheduler.advance(100);
  EXPECT_EQ(frames, 2);
  EXPECT_FALSE(other.isRunning());
}

TEST(ImageViewTest, ContentModesPlaceThePicture) {
  const QRectF bounds(0, 0, 100, 50);
  const struct {
    Mode mode;
    QSizeF picture;
    QRectF expected;
  } cases[] = {
      {Mode::ScaleToFill, {20, 20}, {0, 0, 100, 50}},
      {Mode::ScaleAspectFit, {20, 20}, {25, 0, 50, 50}},
      {Mode::ScaleAspectFill, {20, 20}, {0, -25, 100, 100}},
      {Mode::Center, {20, 10}, {40, 20, 20, 10}},
      {Mode::ScaleAspectFit, {200, 50}, {0, 12.5, 100, 25}},
  };
  for (const auto& c : cases) EXPECT_EQ(ImageView::contentRect(c.picture, bounds, c.mode), c.expected);
  EXPECT_TRUE(ImageView::contentRect({}, bounds, Mode::ScaleToFill).isEmpty());

  // A picture's size in points is its pixels over its ratio.
  ImageView view(solid(Qt::red, {60, 30}, 3));
  EXPECT_EQ(view.sizeHint(), QSize(20, 10));
}

TEST(ImageViewTest, CornerRadiusClipsThePictureOnlyWhenTheViewClips) {
  ImageView view(solid(Qt::red));
  view.resize(40, 40);
  view.setCornerRadius(12);
  EXPECT_EQ(grab(view).pixelColor(0, 0), QColor(Qt::red));  // drawn over the corner
  view.setClipsToBounds(true);
  const QImage clipped = grab(view);
  EXPECT_EQ(clipped.pixelColor(0, 0).alpha(), 0);
  EXPECT_EQ(clipped.pixelColor(20, 20), QColor(Qt::red));
}

TEST(ImageViewTest, ShrunkPicturesFollowTheirSourceAcrossViews) {
  // Pictures larger than they are drawn are shrunk once and shared; each view must still draw
  // its own picture, a picture changed in place, and the place it is drawn at.
  ImageView a(solid(Qt::red, {60, 60})), b(solid(Qt::blue, {60, 60}));
  a.resize(20, 20);
  b.resize(20, 20);
  EXPECT_EQ(grab(a).pixelColor(10, 10), QColor(Qt::red));
  EXPECT_EQ(grab(b).pixelColor(10, 10), QColor(Qt::blue));
  a.setImage(b.image());  // the other view's picture, already shrunk
  EXPECT_EQ(grab(a).pixelColor(10, 10), QColor(Qt::blue));

  QImage picture = solid(Qt::green, {60, 60});
  b.setImage(picture);
  EXPECT_EQ(grab(b).pixelColor(10, 10), QColor(Qt::green));
  picture.fill(Qt::yellow);  // the same picture, its pixels changed
  b.setImage(picture);
  EXPECT_EQ(grab(b).pixelColor(10, 10), QColor(Qt::yellow));

  // A centred picture at half a point keeps its place.
  b.setContentMode(Mode::ScaleAspectFit);
  b.resize(21, 30);
  const QImage shot = grab(b);
  EXPECT_EQ(shot.pixelColor(10, 15), QColor(Qt::yellow));
  EXPECT_EQ(shot.pixelColor(10, 2).alpha(), 0);
  EXPECT_EQ(shot.pixelColor(10, 27).alpha(), 0);
}

TEST(ImageViewTest, ShrinkingAveragesTheAreaUnderEachPixel) {
  // Blocks of 3x3 and 2x2 source pixels each give their own colour, alpha premultiplied
  // whatever the source's format (a picture that is not premultiplied is averaged by the view
  // itself, the others by Qt); a pixel over half a transparent block is half as opaque.
  const struct {
    QImage::Format format;
    QRgb pixel;
    QRgb expected;  // premultiplied
  } blocks[] = {
      {QImage::Format_ARGB32, qRgba(255, 0, 0, 128), qRgba(128, 0, 0, 128)},
      {QImage::Format_ARGB32_Premultiplied, qRgba(0, 100, 0, 200), qRgba(0, 100, 0, 200)},
      {QImage::Format_RGB32, qRgb(10, 20, 30), qRgb(10, 20, 30)},
      {QImage::Format_RGB888, qRgb(10, 20, 30), qRgb(10, 20, 30)},
  };
  for (const auto& c : blocks) {
    SCOPED_TRACE(int(c.format));
    for (const int factor : {2, 3}) {
      QImage source(4 * factor, 2 * factor, c.format);
      source.fill(Qt::transparent);
      for (int y = 0; y < 2 * factor; ++y) {
        for (int x = factor; x < 4 * factor; ++x) source.setPixel(x, y, x < 2 * factor ? c.pixel : qRgb(255, 255, 255));
      }
      source.setDevicePixelRatio(3);
      const QImage out = shrinkPicture(source, {4, 2});
      ASSERT_EQ(out.size(), QSize(4, 2));
      EXPECT_EQ(out.format(), QImage::Format_ARGB32_Premultiplied);
      EXPECT_EQ(out.devicePixelRatio(), 3);
      EXPECT_EQ(out.pixel(1, 1), c.expected);
      EXPECT_EQ(out.pixel(3, 0), qRgb(255, 255, 255));
      if (source.hasAlphaChannel()) {
        EXPECT_EQ(out.pixel(0, 0), 0u);
      }
    }
  }
  // Half-and-half: one output pixel over a red and a transparent column.
  QImage half(2, 1, QImage::Format_ARGB32);
  half.setPixel(0, 0, qRgba(255, 0, 0, 255));
  half.setPixel(1, 0, qRgba(0, 0, 255, 0));
  EXPECT_EQ(shrinkPicture(half, {1, 1}).pixel(0, 0), qRgba(128, 0, 0, 128));

  // Any ratio, whole or not: what Qt's smooth scaling gives of a smooth picture, within rounding.
  QImage gradient(372, 300, QImage::Format_ARGB32);
  for (int y = 0; y < gradient.height(); ++y)
    for (int x = 0; x < gradient.width(); ++x)
      gradient.setPixel(x, y, qRgba(x * 255 / 371, y * 255 / 299, (x + y) * 255 / 670, 128 + y * 127 / 299));
  for (const QSize size : {QSize(124, 100), QSize(93, 75), QSize(100, 77), QSize(371, 299), QSize(1, 1)}) {
    SCOPED_TRACE(size.width());
    const QImage ours = shrinkPicture(gradient, size);
    const QImage qt = gradient.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                          .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    int worst = 0;
    for (int y = 0; y < size.height(); ++y)
      for (int x = 0; x < size.width(); ++x) {
        const QRgb a = ours.pixel(x, y), b = qt.pixel(x, y);
        worst = std::max({worst, std::abs(qAlpha(a) - qAlpha(b)), std::abs(qRed(a) - qRed(b)),
                          std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
      }
    EXPECT_LE(worst, 3);
  }
}

TEST(ImageViewTest, ANewPictureFadesInOverTheOld) {
  ScopedVirtualTime time;
  ImageView view(solid(Qt::red));
  view.resize(20, 20);
  view.setImage(solid(Qt::blue), 250);
  EXPECT_EQ(view.image().pixelColor(0, 0), QColor(Qt::blue));  // the new picture at once
  EXPECT_TRUE(view.isFading());
  time.scheduler.advance(125);
  const QColor middle = grab(view).pixelColor(10, 10);
  EXPECT_NEAR(middle.red(), 128, 4);
  EXPECT_NEAR(middle.blue(), 128, 4);
  EXPECT_NEAR(middle.alpha(), 255, 2);
  time.scheduler.advance(140);
  EXPECT_FALSE(view.isFading());
  EXPECT_EQ(grab(view).pixelColor(10, 10), QColor(Qt::blue));
  EXPECT_EQ(time.scheduler.activeTimerCount(), 0);  // the link stops with the fade

  view.setImage(solid(Qt::green));  // without a fade: at once
  EXPECT_FALSE(view.isFading());
  EXPECT_EQ(grab(view).pixelColor(10, 10), QColor(Qt::green));
}

TEST(ImageViewTest, FramesPlayForTheirRepeatCountOrForEver) {
  ScopedVirtualTime time;
  const QList<QImage> frames = {solid(Qt::red), solid(Qt::green), solid(Qt::blue), solid(Qt::yellow)};
  ImageView view(solid(Qt::black));
  view.resize(20, 20);
  view.setAnimationImages(frames);
  view.setAnimationDuration(0.4);  // 100 ms a frame
  view.setAnimationRepeatCount(2);
  view.startAnimating();
  const struct {
    qint64 at;
    int frame;
  } steps[] = {{16, 0}, {112, 1}, {208, 2}, {304, 3}, {400, 0}, {704, 3}};
  qint64 now = 0;
  for (const auto& s : steps) {
    time.scheduler.advance(s.at - now);
    now = s.at;
    EXPECT_EQ(view.currentFrameIndex(), s.frame) << s.at;
    EXPECT_EQ(grab(view).pixelColor(10, 10), frames[s.frame].pixelColor(0, 0)) << s.at;
  }
  time.scheduler.advance(200);  // two loops done: back to the picture
  EXPECT_FALSE(view.isAnimating());
  EXPECT_EQ(grab(view).pixelColor(10, 10), QColor(Qt::black));
  EXPECT_EQ(time.scheduler.activeTimerCount(), 0);

  view.setAnimationRepeatCount(0);  // for ever
  view.startAnimating();
  time.scheduler.advance(60'000);
  EXPECT_TRUE(view.isAnimating());
  view.stopAnimating();
  EXPECT_EQ(time.scheduler.activeTimerCount(), 0);
}

TEST(ImageAssetsTest, AssetsComeAtTheDisplaysScaleAndAMissingOneIsNullWithALine) {
  // Drawn for the display (the offscreen one has a density of 1), never above the phone's.
  DeviceProfile profile;
  profile.scale = 3;
  DeviceProfile::setCurrentForTesting(profile);
  ASSERT_EQ(qGuiApp->devicePixelRatio(), 1.0);
  const QImage background = imageNamed("bg_common");
  ASSERT_FALSE(background.isNull());
  EXPECT_EQ(background.devicePixelRatio(), 1.0);
  EXPECT_EQ(background.size(), background.deviceIndependentSize().toSize());
  profile.scale = 0.5;  // a profile below the display's density
  DeviceProfile::setCurrentForTesting(profile);
  EXPECT_EQ(imageNamed("bg_common").devicePixelRatio(), 0.5);
  profile.scale = 3;
  DeviceProfile::setCurrentForTesting(profile);

  ConsoleCapture console;
  EXPECT_TRUE(imageNamed("noSuchPicture").isNull());
  EXPECT_TRUE(imageNamed("../images/bg_common").isNull());
  ASSERT_EQ(console.lines().size(), 2);
  EXPECT_TRUE(console.lines().first().contains("noSuchPicture"));
  DeviceProfile::resetForTesting();
}

TEST(ImageAssetsTest, AnIconIsDrawnOncePerScaleAndShared) {
  const QImage first = imageNamed("speedNormal");
  ASSERT_FALSE(first.isNull());
  EXPECT_EQ(imageNamed("speedNormal").cacheKey(), first.cacheKey());
  // Another scale is another picture, and the first is still there for its own scale.
  DeviceProfile profile;
  profile.scale = 0.5;
  DeviceProfile::setCurrentForTesting(profile);
  const QImage half = imageNamed("speedNormal");
  DeviceProfile::resetForTesting();
  EXPECT_EQ(half.devicePixelRatio(), 0.5);
  EXPECT_EQ(half.deviceIndependentSize(), first.deviceIndependentSize());
  EXPECT_EQ(imageNamed("speedNormal").cacheKey(), first.cacheKey());
  // What a caller paints on its copy stays its own.
  QImage changed = imageNamed("speedNormal");
  changed.fill(Qt::red);
  EXPECT_EQ(imageNamed("speedNormal"), first);
}

TEST(ImageAssetsTest, APrefetchedPictureIsTheDrawnOneTakenOnceAtItsScale) {
  const QImage drawn = imageNamed("launchBg");
  ASSERT_FALSE(drawn.isNull());
  prefetchImage("launchBg");
  const QImage first = imageNamed("launchBg");
  EXPECT_EQ(first, drawn);
  const QImage second = imageNamed("launchBg");  // the prefetch was taken: drawn anew
  EXPECT_EQ(second, drawn);
  EXPECT_NE(second.cacheKey(), first.cacheKey());

  // Made for another scale, it is not the picture asked for now.
  DeviceProfile profile;
  profile.scale = 0.5;
  DeviceProfile::setCurrentForTesting(profile);
  prefetchImage("launchBg");
  DeviceProfile::resetForTesting();
  EXPECT_EQ(imageNamed("launchBg").devicePixelRatio(), 1.0);

  ConsoleCapture console;
  prefetchImage("noSuchPicture");
  prefetchImage("../images/launchBg");
  EXPECT_TRUE(console.lines().isEmpty());
}

}  // namespace
