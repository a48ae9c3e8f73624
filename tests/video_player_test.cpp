// The video player: the machine's player decodes the shipped clip and reports its end, the
// fake records what screens ask of it, and the view paints frames aspect-fill.
#include <gtest/gtest.h>

#include <QMediaFormat>
#include <QSignalSpy>

#include "platform/media/VideoPlayer.h"
#include "support/ScopedShared.h"

using namespace platform;

namespace {

const QString kClip = QStringLiteral(":/videos/custom.mp4");

// The shipped clip is H.264 in MP4: without an H.264 decoder (GStreamer's libav plugin,
// installed by scripts/setup) the machine cannot play it at all.
bool canDecodeClip() {
  // (This backend lists MP4 among neither its containers nor its codecs' containers; the
  // demuxer comes with the good plugins.)
  QMediaFormat format;
  return format.supportedVideoCodecs(QMediaFormat::Decode).contains(QMediaFormat::VideoCodec::H264);
}

// Light over black: the clip's faces glow in the upper half.
bool hasLight(const QImage& frame) {
  const QImage small = frame.scaled(36, 64).convertToFormat(QImage::Format_RGB32);
  for (int y = 0; y < small.height(); ++y)
    for (int x = 0; x < small.width(); ++x)
      if (qGray(small.pixel(x, y)) > 80) return true;
  return false;
}

}  // namespace

TEST(VideoPlayerTest, TheMachinesPlayerShowsTheClipReportsItsEndAndPlaysAgainFromTheStart) {
  if (!canDecodeClip()) GTEST_SKIP() << "no H.264/MP4 decoder in Qt Multimedia's backend (run scripts/setup)";
  std::unique_ptr<VideoPlayer> player = VideoPlayer::make(kClip);
  QSignalSpy ends(player.get(), &VideoPlayer::playedToEnd);
  QSignalSpy failures(player.get(), &VideoPlayer::failed);
  int frames = 0;
  QObject::connect(player.get(), &VideoPlayer::frameChanged, [&frames] { ++frames; });
  player->setMuted(true);
  EXPECT_TRUE(player->currentFrame().isNull());
  player->play();
  EXPECT_TRUE(player->isPlaying());

  ASSERT_TRUE(processEventsUntil([&] { return frames > 0 || !failures.isEmpty(); }, 15000));
  ASSERT_TRUE(failures.isEmpty()) << failures.first().first().toString().toStdString();
  const QImage first = player->currentFrame();
  EXPECT_EQ(first.size(), QSize(360, 640));
  EXPECT_TRUE(hasLight(first));

  // Near the end rather than four seconds of real time.
  player->seek(3600);
  ASSERT_TRUE(processEventsUntil([&] { return !ends.isEmpty(); }, 15000));
  EXPECT_EQ(ends.size(), 1);
  EXPECT_FALSE(player->isPlaying());

  // The loop a background clip makes: back to the start, and frames come again.
  const int before = frames;
  player->seek(0);
  player->play();
  ASSERT_TRUE(processEventsUntil([&] { return frames > before + 2; }, 15000));
  EXPECT_TRUE(failures.isEmpty());
  player->pause();
  EXPECT_FALSE(player->isPlaying());
}

TEST(VideoPlayerTest, AClipThatIsNotThereFailsOnceAndShowsNothing) {
  for (const QString& source : {QStringLiteral(":/videos/none.mp4"), QStringLiteral("/nonexistent/clip.mp4")}) {
    SCOPED_TRACE(source.toStdString());
    std::unique_ptr<VideoPlayer> player = VideoPlayer::make(source);
    QSignalSpy failures(player.get(), &VideoPlayer::failed);
    player->setMuted(true);
    player->play();
    ASSERT_TRUE(processEventsUntil([&] { return !failures.isEmpty(); }));
    processEventsUntil([] { return false; }, 100);
    EXPECT_EQ(failures.size(), 1);
    EXPECT_TRUE(player->currentFrame().isNull());
  }
}

TEST(VideoPlayerTest, FakesAreMadeWhileInstalledRecordTheirCallsAndFinishWhenTold) {
  {
    ScopedFakeVideoPlayers fakes;
    std::unique_ptr<VideoPlayer> player = VideoPlayer::make(kClip);
    ASSERT_EQ(fakes.last(), player.get());
    EXPECT_EQ(fakes.last()->source(), kClip);
    QSignalSpy ends(player.get(), &VideoPlayer::playedToEnd);

    player->setMuted(true);
    player->play();
    fakes.last()->finishPlaying();
    EXPECT_EQ(ends.size(), 1);
    EXPECT_FALSE(player->isPlaying());
    player->seek(-5);
    player->play();
    player->pause();
    EXPECT_EQ(fakes.last()->calls(),
              QStringList({"muted true", "play", "seek 0", "play", "pause"}));
    EXPECT_TRUE(player->isMuted());

    player.reset();
    EXPECT_EQ(fakes.players.size(), 1);
    EXPECT_TRUE(fakes.players.first().isNull());
  }
  // Uninstalled: the machine's player again.
  std::unique_ptr<VideoPlayer> machine = VideoPlayer::make(kClip);
  EXPECT_EQ(dynamic_cast<FakeVideoPlayer*>(machine.get()), nullptr);
}

TEST(VideoPlayerViewTest, AspectFillCoversTheBoundsCentredKeepingTheShape) {
  struct Case {
    QSizeF frame;
    QRectF bounds;
    QRectF expected;
  } cases[] = {
      // A portrait clip in a wider view: as wide as the view, cut top and bottom.
      {{360, 640}, {0, 0, 390, 600}, {0, -46.666667, 390, 693.333333}},
      // A landscape frame in a tall view: as high as the view, cut at the sides.
      {{200, 100}, {0, 0, 100, 100}, {-50, 0, 200, 100}},
      // Same shape: fills exactly, smaller or larger.
      {{360, 640}, {0, 0, 180, 320}, {0, 0, 180, 320}},
      // Bounds off the origin stay the centre.
      {{100, 100}, {10, 20, 50, 100}, {-15, 20, 100, 100}},
      // Nothing to draw, or nowhere to draw it.
      {{0, 0}, {0, 0, 100, 100}, {}},
      {{100, 100}, {0, 0, 0, 100}, {}},
  };
  for (const Case& c : cases) {
    const QRectF r = aspectFillRect(c.frame, c.bounds);
    EXPECT_NEAR(r.x(), c.expected.x(), 1e-3);
    EXPECT_NEAR(r.y(), c.expected.y(), 1e-3);
    EXPECT_NEAR(r.width(), c.expected.width(), 1e-3);
    EXPECT_NEAR(r.height(), c.expected.height(), 1e-3);
  }
}

TEST(VideoPlayerViewTest, TheViewPaintsThePlayersNewestFrameCroppedToFill) {
  FakeVideoPlayer player;
  VideoPlayerView view;
  view.resize(100, 100);
  view.setPlayer(&player);
  EXPECT_TRUE(view.frameRect().isEmpty());

  // Four bands across a wide frame: only the middle two fit a square view.
  QImage frame(400, 100, QImage::Format_RGB32);
  const QRgb bands[] = {qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255), qRgb(255, 255, 0)};
  for (int x = 0; x < 400; ++x)
    for (int y = 0; y < 100; ++y) frame.setPixel(x, y, bands[x / 100]);
  player.showFrame(frame);
  EXPECT_EQ(view.frameRect(), QRectF(-150, 0, 400, 100));

  QImage shot(view.size(), QImage::Format_RGB32);
  shot.fill(Qt::black);
  view.render(&shot);
  EXPECT_EQ(shot.pixel(10, 50), bands[1]);
  EXPECT_EQ(shot.pixel(90, 50), bands[2]);
  EXPECT_EQ(shot.pixel(10, 2), bands[1]);

  // A player that goes away leaves the view empty, not dangling.
  {
    FakeVideoPlayer gone;
    view.setPlayer(&gone);
  }
  EXPECT_EQ(view.player(), nullptr);
  EXPECT_TRUE(view.frameRect().isEmpty());
}
