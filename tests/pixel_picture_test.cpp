// Pictures kept as pixels ready to paint: what is written reads back pixel for pixel, a bad
// file is no picture, and the launch picture, the logo's first frame and the welcome clip's
// poster built in that form are what their SVG or animation draws or their picture file
// holds, painted from the program's own pages.
#include <gtest/gtest.h>

#include <QFile>
#include <QLinearGradient>
#include <QPainter>
#include <QResource>
#include <QTemporaryDir>

#include "platform/media/VectorAnimationPlayer.h"
#include "platform/media/VideoClip.h"
#include "platform/ui/ImageAssets.h"
#include "platform/ui/PixelPicture.h"

using namespace platform;

namespace {

QImage gradient(QImage::Format format, int alpha) {
  QImage image(37, 23, format);  // odd sizes: rows are not padded
  image.fill(Qt::transparent);
  QPainter p(&image);
  QLinearGradient g(0, 0, 37, 23);
  g.setColorAt(0, QColor(10, 200, 30, alpha));
  g.setColorAt(1, QColor(250, 20, 90, alpha));
  p.fillRect(image.rect(), g);
  return image;
}

QString written(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes) {
  const QString path = dir.filePath(name);
  QFile f(path);
  EXPECT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
  return path;
}

}  // namespace

TEST(PixelPicture, WhatIsWrittenReadsBackPixelForPixel) {
  QTemporaryDir dir;
  const struct {
    const char* what;
    QImage picture;
    QImage::Format kept;
  } cases[] = {
      {"opaque, kept as a plain copy", gradient(QImage::Format_ARGB32_Premultiplied, 255), QImage::Format_RGB32},
      {"see-through", gradient(QImage::Format_ARGB32_Premultiplied, 120), QImage::Format_ARGB32_Premultiplied},
      {"three bytes a pixel", gradient(QImage::Format_RGB888, 255), QImage::Format_RGB32},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const QImage read = readPixelPicture(written(dir, c.what, pixelPictureBytes(c.picture)), 2);
    ASSERT_FALSE(read.isNull());
    EXPECT_EQ(read.format(), c.kept);
    EXPECT_EQ(read.devicePixelRatio(), 2.0);
    EXPECT_EQ(read.convertToFormat(QImage::Format_ARGB32), c.picture.convertToFormat(QImage::Format_ARGB32));
  }
  EXPECT_TRUE(pixelPictureBytes(QImage()).isEmpty());
}

TEST(PixelPicture, ABadFileIsNoPicture) {
  QTemporaryDir dir;
  const QByteArray good = pixelPictureBytes(gradient(QImage::Format_ARGB32_Premultiplied, 120));
  QByteArray otherMagic = good, indexed = good, noWidth = good;
  otherMagic[0] = 'Q';
  indexed[12] = char(QImage::Format_Indexed8);
  noWidth[4] = noWidth[5] = 0;
  const struct {
    const char* what;
    QByteArray bytes;
  } cases[] = {{"empty", {}},
               {"head only", good.left(16)},
               {"a row short", good.chopped(37 * 4)},
               {"a byte long", good + 'x'},
               {"another kind of file", otherMagic},
               {"a format of one byte a pixel", indexed},
               {"no width", noWidth}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_TRUE(readPixelPicture(written(dir, c.what, c.bytes), 1).isNull());
  }
  EXPECT_TRUE(readPixelPicture(dir.filePath("missing"), 1).isNull());
  EXPECT_FALSE(readPixelPicture(written(dir, "good", good), 1).isNull());
}

TEST(PixelPicture, TheBuiltInLaunchPictureIsItsVectorPictureReadInPlace) {
  const QString path = QStringLiteral(":/images/launchBg@1x.pixels");
  const QImage built = readPixelPicture(path, 1);
  ASSERT_FALSE(built.isNull());
  const QImage drawn = drawVectorPicture(QStringLiteral(":/images/launchBg.svg"), 1);
  ASSERT_FALSE(drawn.isNull());
  EXPECT_EQ(built.convertToFormat(drawn.format()), drawn) << "built from another version of the picture";
  // Stored uncompressed and not copied: painting it reads the program's pages.
  const QResource resource(path);
  EXPECT_EQ(resource.compressionAlgorithm(), QResource::NoCompression);
  EXPECT_EQ(built.constBits(), resource.data() + 16);
  // At the display's density of 1 the asset is that picture, taken ahead or not.
  EXPECT_EQ(imageNamed(QStringLiteral("launchBg")).constBits(), built.constBits());
  prefetchImage(QStringLiteral("launchBg"));
  EXPECT_EQ(imageNamed(QStringLiteral("launchBg")).constBits(), built.constBits());
}

TEST(PixelPicture, TheBuiltInWelcomePosterIsItsPictureFileReadInPlace) {
  const QString clip = QStringLiteral(":/videos/guide_hellow.mp4");
  const QString path = QStringLiteral(":/videos/guide_hellow.poster.pixels");
  const QImage built = readPixelPicture(path, 1);
  ASSERT_FALSE(built.isNull());
  EXPECT_EQ(built, QImage(VideoClip::posterPath(clip))) << "built from another version of the poster";
  const auto load = [&] {
    QObject context;
    VideoClip::Poster poster = VideoClip::loadPoster(clip, &context, [](const QImage&) {});
    EXPECT_TRUE(poster.kept);
    return poster.picture.get();
  };
  // Loaded, read ahead or not, the poster is those pixels where the program keeps them.
  EXPECT_EQ(load().constBits(), QResource(path).data() + 16);
  VideoClip::readPosterAhead(clip);
  EXPECT_EQ(load().constBits(), QResource(path).data() + 16);
}

TEST(PixelPicture, TheBuiltInFirstFrameOfTheLogoIsItsFrameAndTheRestIsDrawn) {
  const QString path = QStringLiteral(":/animations/logo@1x.first.pixels");
  const QImage built = readPixelPicture(path, 1);
  ASSERT_FALSE(built.isNull());
  const QSize pixels = VectorAnimationPlayer::make(QStringLiteral("logo"))->animationSize();
  ASSERT_EQ(built.size(), pixels);
  EXPECT_EQ(built.convertToFormat(QImage::Format_ARGB32_Premultiplied),
            VectorAnimationPlayer::make(QStringLiteral("logo"))->renderFrame(pixels))
      << "built from another version of the animation";

  // A player read ahead at scale 1 shows those pixels in place first, then draws its frames.
  VectorAnimationPlayer::prefetch(QStringLiteral("logo"), 1);
  const auto player = VectorAnimationPlayer::make(QStringLiteral("logo"));
  const QImage first = player->renderFrame(pixels);
  EXPECT_EQ(first.constBits(), QResource(path).data() + 16);
  player->setCurrentProgress(0.5);
  const QImage later = player->renderFrame(pixels);
  EXPECT_NE(later.constBits(), first.constBits());
  EXPECT_NE(later, first);
  // At another scale the frame is drawn.
  VectorAnimationPlayer::prefetch(QStringLiteral("logo"), 2);
  const QImage twice = VectorAnimationPlayer::make(QStringLiteral("logo"))->renderFrame(pixels * 2);
  EXPECT_EQ(twice.size(), pixels * 2);
}
