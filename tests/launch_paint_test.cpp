// Work held back until the launch's first picture: held while the launch is armed and
// unpainted, run in order after the first paint (or the fall-back), dropped when its context
// has gone; the machine's video player holds its pipeline back the same way and then plays
// what it was told meanwhile.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QMediaFormat>
#include <QSignalSpy>
#include <QTimer>
#include <QWidget>

#include <atomic>
#include <future>
#include <memory>
#include <thread>

#include "platform/media/VideoPlayer.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/LaunchPaint.h"
#include "platform/foundation/PathMonitor.h"
#include "platform/ui/Application.h"
#include "platform/ui/FirstPaint.h"
#include "support/ScopedShared.h"

using namespace platform;

TEST(LaunchPaintTest, WorkWaitsForTheFirstPaintRunsInOrderAndSkipsGoneContexts) {
  QStringList ran;
  LaunchPaint::afterFirstPaint(nullptr, [&] { ran << "unarmed"; });
  EXPECT_EQ(ran, QStringList{"unarmed"});  // nothing armed: at once

  Application::holdWorkUntilFirstPaint();
  EXPECT_TRUE(LaunchPaint::isHolding());
  auto gone = std::make_unique<QObject>();
  QObject kept;
  LaunchPaint::afterFirstPaint(&kept, [&] { ran << "first"; });
  LaunchPaint::afterFirstPaint(gone.get(), [&] { ran << "gone"; });
  LaunchPaint::afterFirstPaint(nullptr, [&] { ran << "second"; });
  gone.reset();
  QCoreApplication::processEvents();
  EXPECT_EQ(ran.size(), 1);  // no window painted yet

  QWidget window;
  window.resize(100, 100);
  window.show();
  ASSERT_TRUE(processEventsUntil([] { return !LaunchPaint::isHolding(); }, 1000));
  EXPECT_EQ(ran, (QStringList{"unarmed", "first", "second"}));
  LaunchPaint::afterFirstPaint(nullptr, [&] { ran << "after"; });
  EXPECT_EQ(ran.last(), "after");
}

// After the paint, the held work runs one piece a turn of the loop (what the loop had
// waiting gets in between); work handed over meanwhile comes after it, in order.
TEST(LaunchPaintTest, TheHeldWorkRunsOnePieceATurnAndWorkHandedOverMeanwhileQueuesBehind) {
  Application::holdWorkUntilFirstPaint();
  QStringList ran;
  LaunchPaint::afterFirstPaint(nullptr, [&] {
    ran << "first";
    QTimer::singleShot(0, [&] { ran << "a turn"; });
  });
  LaunchPaint::afterFirstPaint(nullptr, [&] {
    ran << "second";
    LaunchPaint::afterFirstPaint(nullptr, [&] { ran << "handed over"; });
  });
  LaunchPaint::afterFirstPaint(nullptr, [&] { ran << "third"; });
  QWidget window;
  window.resize(100, 100);
  window.show();
  ASSERT_TRUE(processEventsUntil([] { return !LaunchPaint::isHolding(); }, 1000));
  EXPECT_EQ(ran, (QStringList{"first", "a turn", "second", "third", "handed over"}));
}

TEST(LaunchPaintTest, AMonitorStartedAtLaunchHearsOfThePathOnceAfterThePaint) {
  Application::holdWorkUntilFirstPaint();
  // The machine's own source, made during the launch (as the application's first monitors
  // make it).
  PathSource& scripted = PathSource::shared();
  PathSource::setSharedForTesting(nullptr);
  PathSource& source = PathSource::shared();
  struct Restore {
    PathSource* s;
    ~Restore() { PathSource::setSharedForTesting(s); }
  } restore{&scripted};
  EXPECT_FALSE(source.isPathKnown());
  std::atomic<int> updates{0};
  PathMonitor monitor(source);
  monitor.setUpdateHandler([&](const NetworkPath&) { ++updates; });
  monitor.start(QStringLiteral("launch"));
  QElapsedTimer waited;
  waited.start();
  while (waited.elapsed() < 200) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  monitor.drainForTesting();
  EXPECT_EQ(updates, 0);  // nothing painted yet: nothing heard

  QWidget window;
  window.resize(100, 100);
  window.show();
  ASSERT_TRUE(processEventsUntil([] { return !LaunchPaint::isHolding(); }, 1000));
  // Known once a worker has loaded the backends' libraries and the main thread read the path.
  ASSERT_TRUE(processEventsUntil([&] { return source.isPathKnown(); }, 1000));
  ASSERT_TRUE(processEventsUntil(
      [&] {
        monitor.drainForTesting();
        return updates > 0;
      },
      1000));
  monitor.drainForTesting();
  EXPECT_EQ(updates, 1);
  // A monitor started now hears of the path at once.
  std::atomic<int> later{0};
  PathMonitor second(source);
  second.setUpdateHandler([&](const NetworkPath&) { ++later; });
  second.start(QStringLiteral("later"));
  second.drainForTesting();
  EXPECT_EQ(later, 1);
}

TEST(LaunchPaintTest, WithoutAPaintTheFallBackReleasesTheWork) {
  LaunchPaint::arm();
  bool ran = false;
  LaunchPaint::afterFirstPaint(nullptr, [&] { ran = true; });
  ASSERT_TRUE(processEventsUntil([&] { return ran; }, LaunchPaint::kFallbackMs * 10));
  EXPECT_FALSE(LaunchPaint::isHolding());
}

TEST(LaunchPaintTest, ThePlayerKeepsWhatItIsToldUntilThePaintThenPlaysFromThere) {
  QMediaFormat format;
  if (!format.supportedVideoCodecs(QMediaFormat::Decode).contains(QMediaFormat::VideoCodec::H264))
    GTEST_SKIP() << "no H.264/MP4 decoder in Qt Multimedia's backend (run scripts/setup)";
  Application::holdWorkUntilFirstPaint();
  std::unique_ptr<VideoPlayer> player = VideoPlayer::make(QStringLiteral(":/videos/index_banner1.mp4"));
  QSignalSpy frames(player.get(), &VideoPlayer::frameChanged);
  QSignalSpy failures(player.get(), &VideoPlayer::failed);
  // A paused one keeps its place too.
  std::unique_ptr<VideoPlayer> paused = VideoPlayer::make(QStringLiteral(":/videos/custom.mp4"));
  QSignalSpy pausedFrames(paused.get(), &VideoPlayer::frameChanged);
  paused->setMuted(true);
  paused->seek(2000);
  player->setMuted(true);
  player->setSource(QStringLiteral(":/videos/custom.mp4"));
  player->seek(1000);
  player->play();
  EXPECT_TRUE(player->isPlaying());
  EXPECT_EQ(player->position(), 1000);
  EXPECT_EQ(player->source(), QStringLiteral(":/videos/custom.mp4"));
  QElapsedTimer waited;
  waited.start();
  while (waited.elapsed() < 300) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  EXPECT_TRUE(frames.isEmpty());  // no pipeline yet

  QWidget window;
  window.resize(100, 100);
  window.show();
  ASSERT_TRUE(processEventsUntil([&] { return frames.size() > 2 || !failures.isEmpty(); }, 60000));
  EXPECT_TRUE(failures.isEmpty());
  EXPECT_EQ(player->currentFrame().size(), QSize(360, 640));  // the clip set last (the banner is wider)
  EXPECT_GE(player->position(), 1000);
  player->pause();
  QElapsedTimer opened;
  opened.start();
  while (opened.elapsed() < 500) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  paused->play();
  ASSERT_TRUE(processEventsUntil([&] { return pausedFrames.size() > 2; }, 60000));
  EXPECT_GE(paused->position(), 2000);
}

// While the launch holds, a clip its first picture does not show reads its poster only once
// that picture is out (its read would compete with the one the paint waits for); a clip the
// paint shows reads it when painted; once the launch is out, posters are read at once.
TEST(LaunchPaintTest, PostersTheFirstPictureDoesNotShowAreReadAfterIt) {
  QStringList reads;
  class CountedPosters : public FakeVideoPlayer {
   public:
    CountedPosters(const QString& source, QStringList* reads) : FakeVideoPlayer(source), reads_(reads) {}

   protected:
    VideoClip::Poster loadPoster(const QString& source, std::function<void(const QImage&)>) override {
      reads_->append(source);
      return {};
    }

   private:
    QStringList* reads_;
  };
  VideoPlayer::setFactoryForTesting([&](const QString& source) { return std::make_unique<CountedPosters>(source, &reads); });
  struct Restore {
    ~Restore() { VideoPlayer::setFactoryForTesting({}); }
  } restore;

  Application::holdWorkUntilFirstPaint();
  LaunchPaint::afterFirstPaint(nullptr, [&] { reads << "released"; });
  std::unique_ptr<VideoPlayer> behind = VideoPlayer::make(QStringLiteral("behind.mp4"));
  std::unique_ptr<VideoPlayer> shown = VideoPlayer::make(QStringLiteral("shown.mp4"));
  QWidget window;
  window.resize(100, 100);
  auto* view = new VideoPlayerView(&window);
  view->setGeometry(window.rect());
  view->setPlayer(shown.get());
  QCoreApplication::processEvents();
  EXPECT_EQ(reads.join(' '), "");

  window.show();
  ASSERT_TRUE(processEventsUntil([] { return !LaunchPaint::isHolding(); }, 5000));
  EXPECT_EQ(reads.join(' '), "shown.mp4 released behind.mp4");
  std::unique_ptr<VideoPlayer> later = VideoPlayer::make(QStringLiteral("later.mp4"));
  EXPECT_EQ(reads.last(), "later.mp4");
}

// The content paint waits for every named view to be painted holding its picture: a paint
// that finds one still empty does not count, nor does the window's first paint. A program
// that names no view has it at its first paint.
TEST(LaunchPaintTest, TheContentPaintComesOnceEveryNamedViewHasBeenPaintedHoldingItsPicture) {
  QWidget window;
  window.resize(100, 100);
  auto* picture = new QWidget(&window);
  auto* clip = new QWidget(&window);
  picture->setGeometry(0, 0, 50, 50);
  clip->setGeometry(50, 50, 50, 50);
  bool pictureSet = true, clipFrame = false;
  int reported = 0;
  ContentPaintWatch::install([&] { ++reported; });
  expectFirstContent(picture, [&] { return pictureSet; });
  expectFirstContent(clip, [&] { return clipFrame; });
  window.show();
  int firstPaints = 0;
  FirstPaintWatch::install([&] { ++firstPaints; });
  ASSERT_TRUE(processEventsUntil([&] { return firstPaints > 0; }, 5000));
  QElapsedTimer waited;
  waited.start();
  while (waited.elapsed() < 100) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  EXPECT_EQ(reported, 0);  // the clip was painted empty

  clipFrame = true;  // a frame came, but the view has not been painted with it yet
  QCoreApplication::processEvents();
  EXPECT_EQ(reported, 0);
  clip->update();
  ASSERT_TRUE(processEventsUntil([&] { return reported > 0; }, 5000));
  picture->update();
  QCoreApplication::processEvents();
  EXPECT_EQ(reported, 1);
  EXPECT_EQ(ContentPaintWatch::current(), nullptr);

  // Naming nothing: the first paint is the content paint.
  QWidget bare;
  bare.resize(100, 100);
  ContentPaintWatch::install([&] { ++reported; });
  bare.show();
  ASSERT_TRUE(processEventsUntil([&] { return reported == 2; }, 5000));
}

// A clip's first paint waits a moment for a poster still being read. A content test that
// readies that paint before judging it sees the picture the paint will show: the first paint,
// which shows the poster it waited for, is the content paint, with nothing painted after it.
TEST(LaunchPaintTest, AClipsFirstPaintShowingThePosterItWaitedForIsTheContentPaint) {
  // A poster that is still being read when the paint is judged, and comes right after. The
  // reading thread is under way before the window shows, so that it answers well within the
  // paint's short wait even on a busy machine.
  class PosterReadLate : public FakeVideoPlayer {
   public:
    using FakeVideoPlayer::FakeVideoPlayer;
    std::shared_ptr<std::atomic<bool>> judged = std::make_shared<std::atomic<bool>>(false);

   protected:
    VideoClip::Poster loadPoster(const QString&, std::function<void(const QImage&)>) override {
      auto poster = std::make_shared<std::promise<QImage>>();
      Dispatch::global([poster, judged = judged] {
        while (!*judged) std::this_thread::yield();
        QImage picture(40, 30, QImage::Format_RGB32);
        picture.fill(Qt::red);
        poster->set_value(picture);
      });
      return {poster->get_future().share(), true};
    }
  };
  PosterReadLate player(QStringLiteral(":/videos/custom.mp4"));
  struct EndTheRead {
    std::shared_ptr<std::atomic<bool>> judged;
    ~EndTheRead() { *judged = true; }
  } endTheRead{player.judged};
  EXPECT_TRUE(player.poster().isNull());  // being read
  QWidget window;
  window.resize(100, 100);
  auto* view = new VideoPlayerView(&window);
  view->setGeometry(window.rect());
  view->setPlayer(&player);
  int reported = 0;
  ContentPaintWatch::install([&] { ++reported; });
  expectFirstContent(view, [&] {
    *player.judged = true;
    view->readyFirstPaint();
    return !view->frameRect().isEmpty();
  });
  int firstPaints = 0;
  FirstPaintWatch::install([&] { ++firstPaints; });
  window.show();
  ASSERT_TRUE(processEventsUntil([&] { return firstPaints > 0; }, 5000));
  QCoreApplication::processEvents();
  EXPECT_EQ(reported, 1);
  EXPECT_FALSE(player.poster().isNull());
}
