// The vector-animation player on virtual time: once and looping, speed, a stretch from the
// current point to the end, interruptions, its length, its pictures; the fake; the view;
// and the animations the application ships.
#include <gtest/gtest.h>

#include <QPainter>
#include <QSignalSpy>

#include <cmath>

#include "platform/foundation/Scheduler.h"
#include "platform/media/VectorAnimationPlayer.h"
#include "platform/media/VectorAnimationView.h"

using namespace platform;

namespace {

// A red 10x10 square sliding from the left edge (x 0-10) to the right (x 90-100) of a
// 100x10 composition between frames 10 and 70 of a 30 fps timeline: 2 s long.
const QByteArray kSlider = R"({"v":"5.7.0","fr":30,"ip":10,"op":70,"w":100,"h":10,"layers":[
  {"ty":4,"ind":1,"ip":0,"op":100,"st":0,
   "ks":{"o":{"a":0,"k":100},"r":{"a":0,"k":0},"a":{"a":0,"k":[0,0,0]},"s":{"a":0,"k":[100,100,100]},
         "p":{"a":1,"k":[{"t":10,"s":[5,5,0],"e":[95,5,0],"i":{"x":[1],"y":[1]},"o":{"x":[0],"y":[0]}},
                         {"t":70,"s":[95,5,0]}]}},
   "shapes":[{"ty":"rc","p":{"a":0,"k":[0,0]},"s":{"a":0,"k":[10,10]},"r":{"a":0,"k":0}},
             {"ty":"fl","c":{"a":0,"k":[1,0,0,1]},"o":{"a":0,"k":100}}]}]})";

std::unique_ptr<VectorAnimationPlayer> slider() { return VectorAnimationPlayer::fromData(kSlider, "test-slider"); }

// The left edge of the red square in the middle row of a picture of the composition.
int squareX(const QImage& picture) {
  const int y = picture.height() / 2;
  for (int x = 0; x < picture.width(); ++x)
    if (const QRgb c = picture.pixel(x, y); qAlpha(c) > 200 && qRed(c) > 200 && qGreen(c) < 80) return x;
  return -1;
}

struct Ends {
  QList<bool> completions;
  VectorAnimationPlayer::Completion record() {
    return [this](bool finished) { completions << finished; };
  }
};

}  // namespace

TEST(VectorAnimationPlayer, PlaysOnceToItsEndOnTheSchedulersClock) {
  ScopedVirtualTime time;
  auto player = slider();
  ASSERT_TRUE(player->hasAnimation());
  EXPECT_DOUBLE_EQ(player->duration(), 2.0) << "(70 - 10) / 30";
  EXPECT_EQ(player->animationSize(), QSize(100, 10));
  QSignalSpy finished(player.get(), &VectorAnimationPlayer::finished);
  Ends ends;

  player->play(ends.record());
  EXPECT_TRUE(player->isPlaying());
  time.scheduler.advance(500);
  EXPECT_DOUBLE_EQ(player->currentProgress(), 0.25);
  time.scheduler.advance(1499);
  EXPECT_TRUE(ends.completions.isEmpty());
  time.scheduler.advance(1);
  EXPECT_EQ(ends.completions, QList<bool>{true});
  EXPECT_EQ(finished.size(), 1);
  EXPECT_FALSE(player->isPlaying());
  EXPECT_DOUBLE_EQ(player->currentProgress(), 1.0);
  time.scheduler.advance(5000);
  EXPECT_EQ(finished.size(), 1);
  EXPECT_EQ(time.scheduler.activeTimerCount(), 0) << "no clock once it ends";

  // Played again, it starts over.
  player->play();
  time.scheduler.advance(1000);
  EXPECT_DOUBLE_EQ(player->currentProgress(), 0.5);
}

TEST(VectorAnimationPlayer, LoopsWithoutEndAndRepaintsAtItsFrameRate) {
  ScopedVirtualTime time;
  auto player = slider();
  QSignalSpy frames(player.get(), &VectorAnimationPlayer::frameChanged);
  QSignalSpy finished(player.get(), &VectorAnimationPlayer::finished);
  player->setLoopMode(VectorAnimationPlayer::LoopMode::Loop);
  player->play();
  frames.clear();
  time.scheduler.advance(2000);
  // 30 pictures a second, whatever the clock's tick.
  EXPECT_GE(frames.size(), 58);
  EXPECT_LE(frames.size(), 61);
  time.scheduler.advance(4500);
  EXPECT_NEAR(player->currentProgress(), 0.25, 1e-9);
  EXPECT_TRUE(player->isPlaying());
  EXPECT_TRUE(finished.isEmpty());

  // Back to playing once: it runs from where it stands to the end.
  player->setLoopMode(VectorAnimationPlayer::LoopMode::PlayOnce);
  time.scheduler.advance(1499);
  EXPECT_TRUE(finished.isEmpty());
  time.scheduler.advance(1);
  EXPECT_EQ(finished.size(), 1);
}

// The loading animation's use: from wherever it stands to the end within x seconds, its
// speed being length x (1 - progress) / x.
TEST(VectorAnimationPlayer, PlaysFromTheCurrentPointToTheEndAtTheSpeedGiven) {
  struct Case {
    double progress, seconds;
  };
  for (const Case c : {Case{0, 4}, Case{0.75, 0.5}, Case{0.3, 1.4}}) {
    SCOPED_TRACE(testing::Message() << "from " << c.progress << " in " << c.seconds << " s");
    ScopedVirtualTime time;
    auto player = slider();
    player->setCurrentProgress(c.progress);
    const double at = player->currentProgress();
    ASSERT_TRUE(player->setSpeed(player->duration() * (1 - at) / c.seconds));
    Ends ends;
    player->play(at, 1, ends.record());
    const qint64 ms = qint64(c.seconds * 1000);
    time.scheduler.advance(ms - 1);
    EXPECT_TRUE(ends.completions.isEmpty());
    EXPECT_GT(player->currentProgress(), at);
    time.scheduler.advance(1);
    EXPECT_EQ(ends.completions, QList<bool>{true});
    EXPECT_DOUBLE_EQ(player->currentProgress(), 1.0);
  }
}

TEST(VectorAnimationPlayer, ASpeedChangeMidwayMovesTheEnd) {
  ScopedVirtualTime time;
  auto player = slider();
  Ends ends;
  player->play(ends.record());
  time.scheduler.advance(1000);  // halfway
  EXPECT_TRUE(player->setSpeed(2));
  time.scheduler.advance(499);
  EXPECT_TRUE(ends.completions.isEmpty());
  time.scheduler.advance(1);
  EXPECT_EQ(ends.completions, QList<bool>{true});

  for (double bad : {-1.0, std::nan(""), std::numeric_limits<double>::infinity()}) {
    EXPECT_FALSE(player->setSpeed(bad));
    EXPECT_EQ(player->speed(), 2);
  }
  // At speed 0 a play stands still and never ends.
  player->setSpeed(0);
  player->play(ends.record());
  time.scheduler.advance(60'000);
  EXPECT_TRUE(player->isPlaying());
  EXPECT_EQ(player->currentProgress(), 0);
}

TEST(VectorAnimationPlayer, ACutShortPlayCompletesUnfinished) {
  ScopedVirtualTime time;
  auto player = slider();
  QSignalSpy finished(player.get(), &VectorAnimationPlayer::finished);
  Ends first, second, third;

  player->play(first.record());
  time.scheduler.advance(500);
  player->pause();
  EXPECT_EQ(first.completions, QList<bool>{false});
  EXPECT_FALSE(player->isPlaying());
  time.scheduler.advance(5000);
  EXPECT_DOUBLE_EQ(player->currentProgress(), 0.25) << "held where it stood";

  player->play(player->currentProgress(), 1, second.record());
  player->play(third.record());  // replaces it
  EXPECT_EQ(second.completions, QList<bool>{false});
  time.scheduler.advance(1000);
  player->setCurrentProgress(0.9);
  EXPECT_EQ(third.completions, QList<bool>{false});
  EXPECT_DOUBLE_EQ(player->currentProgress(), 0.9);
  player->play(third.record());
  player->stop();
  EXPECT_DOUBLE_EQ(player->currentProgress(), 0.0);
  time.scheduler.advance(10'000);
  EXPECT_EQ(third.completions, (QList<bool>{false, false}));
  EXPECT_TRUE(finished.isEmpty()) << "no play reached its end";
  EXPECT_TRUE(first.completions.size() == 1 && second.completions.size() == 1);

  // A player freed mid-play calls nothing later.
  Ends orphan;
  player->play(orphan.record());
  player.reset();
  time.scheduler.advance(10'000);
  EXPECT_TRUE(orphan.completions.isEmpty());
}

TEST(VectorAnimationPlayer, PaintsThePictureAtItsCurrentPoint) {
  auto player = slider();
  const QSize size(100, 10);
  struct Case {
    double progress;
    int x;
  };
  // Frames 0, 30 and the last (59 of 0-59) after the start frame.
  for (const Case c : {Case{0, 0}, Case{0.5, 45}, Case{1, 88}}) {
    player->setCurrentProgress(c.progress);
    const QImage picture = player->renderFrame(size);
    ASSERT_EQ(picture.size(), size);
    EXPECT_NEAR(squareX(picture), c.x, 1) << "at " << c.progress;
    EXPECT_EQ(qAlpha(picture.pixel(c.x > 50 ? 2 : 97, 5)), 0) << "clear where nothing is drawn";
  }
  // Scaled to the size asked for.
  player->setCurrentProgress(1);
  EXPECT_NEAR(squareX(player->renderFrame(QSize(300, 30))), 266, 3);
  EXPECT_TRUE(player->renderFrame(QSize()).isNull());
}

TEST(VectorAnimationPlayer, APrefetchedAnimationIsTakenByTheNextPlayerAndDrawsAsAFreshOne) {
  auto fresh = VectorAnimationPlayer::make("logo");
  ASSERT_TRUE(fresh->hasAnimation());
  const QSize size = fresh->animationSize();
  VectorAnimationPlayer::prefetch("logo", 1);
  auto prefetched = VectorAnimationPlayer::make("logo");
  ASSERT_TRUE(prefetched->hasAnimation());
  EXPECT_EQ(prefetched->renderFrame(size), fresh->renderFrame(size));  // its first frame, drawn ahead
  for (double progress : {0.5, 0.0}) {
    prefetched->setCurrentProgress(progress);
    fresh->setCurrentProgress(progress);
    EXPECT_EQ(prefetched->renderFrame(size), fresh->renderFrame(size)) << progress;
  }
  // Drawn ahead at another scale, the frame asked for is drawn at its own size.
  VectorAnimationPlayer::prefetch("logo", 2);
  auto other = VectorAnimationPlayer::make("logo");
  fresh->setCurrentProgress(0);
  EXPECT_EQ(other->renderFrame(size), fresh->renderFrame(size));
  // Read only (scale 0): nothing drawn ahead, the frame asked for is drawn then.
  VectorAnimationPlayer::prefetch("logo", 0);
  auto readOnly = VectorAnimationPlayer::make("logo");
  EXPECT_EQ(readOnly->renderFrame(size), fresh->renderFrame(size));
  // Taken once: the next player reads the animation itself.
  EXPECT_TRUE(VectorAnimationPlayer::make("logo")->hasAnimation());
  VectorAnimationPlayer::prefetch("noSuchAnimation", 1);
  EXPECT_FALSE(VectorAnimationPlayer::make("noSuchAnimation")->hasAnimation());
}

TEST(VectorAnimationPlayer, WithoutDataItKeepsTimeOverOneSecondAndDrawsNothing) {
  ScopedVirtualTime time;
  std::unique_ptr<VectorAnimationPlayer> players[] = {
      VectorAnimationPlayer::make("no_such_animation"),
      VectorAnimationPlayer::fromData("{\"not\": \"lottie\"", "test-garbage")};
  for (auto& player : players) {
    EXPECT_FALSE(player->hasAnimation());
    EXPECT_EQ(player->duration(), 1.0);
    EXPECT_TRUE(player->animationSize().isEmpty());
    EXPECT_TRUE(player->renderFrame(QSize(10, 10)).isNull());
    Ends ends;
    player->play(ends.record());
    time.scheduler.advance(1000);
    EXPECT_EQ(ends.completions, QList<bool>{true});
  }
}

TEST(FakeVectorAnimationPlayer, RecordsCallsKeepsTimeAndFinishesWhenTold) {
  ScopedVirtualTime time;
  ScopedFakeVectorAnimationPlayers fakes(2.5);
  auto player = VectorAnimationPlayer::make("speed_up");
  ASSERT_EQ(fakes.last("speed_up"), player.get());
  FakeVectorAnimationPlayer* fake = fakes.last();
  EXPECT_EQ(player->duration(), 2.5);
  QSignalSpy finished(player.get(), &VectorAnimationPlayer::finished);
  Ends ends;

  player->setLoopMode(VectorAnimationPlayer::LoopMode::PlayOnce);
  player->setSpeed(2);
  player->setCurrentProgress(0.5);
  player->play(0.5, 1, ends.record());
  fake->finishPlaying();
  EXPECT_EQ(ends.completions, QList<bool>{true});
  EXPECT_EQ(finished.size(), 1);
  EXPECT_DOUBLE_EQ(player->currentProgress(), 1.0);
  time.scheduler.advance(10'000);
  EXPECT_EQ(ends.completions.size(), 1) << "its own end call is void";

  // Left alone, it ends when its time comes, as the real one.
  player->play(ends.record());
  time.scheduler.advance(1250);
  EXPECT_EQ(ends.completions.size(), 2);
  player->pause();
  player->stop();
  EXPECT_EQ(fake->calls(),
            (QStringList{"once", "speed 2", "progress 0.5", "play 0.5 1", "play", "pause", "stop"}));
  player.reset();
  EXPECT_EQ(fakes.last(), nullptr);
}

TEST(VectorAnimationView, PaintsThePlayersPictureFittedAndFollowsItsFrames) {
  ScopedVirtualTime time;
  VectorAnimationView view(slider());
  view.resize(200, 100);
  EXPECT_EQ(view.animationRect(), QRectF(0, 40, 200, 20)) << "aspect fit by default";
  view.setContentMode(VectorAnimationView::ContentMode::AspectFill);
  EXPECT_EQ(view.animationRect(), QRectF(-400, 0, 1000, 100));
  view.setContentMode(VectorAnimationView::ContentMode::AspectFit);
  EXPECT_TRUE(view.testAttribute(Qt::WA_TransparentForMouseEvents));

  const auto squareInRow = [&](int y) {
    const QImage shot = view.grab().toImage();
    return squareX(shot.copy(0, y - 1, shot.width(), 3));
  };
  EXPECT_NEAR(squareInRow(50), 0, 1);
  view.player()->play();
  time.scheduler.advance(1000);
  EXPECT_NEAR(squareInRow(50), 88, 3);
  time.scheduler.advance(1000);
  EXPECT_NEAR(squareInRow(50), 177, 2);
  EXPECT_EQ(squareInRow(20), -1) << "nothing above the fitted picture";
}

// What the view shows is the player's frame where the animation lands, whether it lands on
// whole pixels (copied as it is) or between them (resampled to its place).
TEST(VectorAnimationView, ShowsTheFrameWhereItLandsOnWholeAndOnPartPixels) {
  ScopedVirtualTime time;
  const struct {
    QSize view;
    QRectF lands;
  } cases[] = {
      {{100, 30}, {0, 10, 100, 10}},      // on whole pixels, drawn at its own size
      {{100, 31}, {0, 10.5, 100, 10}},    // half a pixel down
      {{150, 40}, {0, 12.5, 150, 15}},    // scaled, between pixels
      {{201, 30}, {0, 4.95, 201, 20.1}},  // a part pixel high: its frame resampled
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(QStringLiteral("%1x%2").arg(c.view.width()).arg(c.view.height()).toStdString());
    VectorAnimationView view(slider());
    view.resize(c.view);
    view.player()->setCurrentProgress(0.5);
    ASSERT_EQ(view.animationRect(), c.lands);
    QImage shot(c.view, QImage::Format_ARGB32_Premultiplied);
    shot.fill(Qt::transparent);
    view.render(&shot, {}, {}, QWidget::DrawChildren);

    // The frame resampled to its place, as the view would always draw it.
    const QImage frame =
        view.player()->renderFrame(QSize(int(std::ceil(c.lands.width())), int(std::ceil(c.lands.height()))));
    ASSERT_FALSE(frame.isNull());
    QImage expected(c.view, QImage::Format_ARGB32_Premultiplied);
    expected.fill(Qt::transparent);
    {
      QPainter p(&expected);
      p.setRenderHint(QPainter::SmoothPixmapTransform);
      p.drawImage(c.lands, frame);
    }
    EXPECT_NE(squareX(shot.copy(0, c.view.height() / 2 - 1, c.view.width(), 3)), -1);
    EXPECT_EQ(shot, expected);
  }
}

// Every Lottie document the application ships loads, has a length, changes as it plays and
// plays to its end in the player.
TEST(ShippedVectorAnimations, LoadAndPlay) {
  for (const QString name : {"speed_up", "logo", "guide_loading"}) {
    SCOPED_TRACE(name.toStdString());
    ScopedVirtualTime time;
    auto player = VectorAnimationPlayer::make(name);
    ASSERT_TRUE(player->hasAnimation());
    EXPECT_GT(player->duration(), 0.3);
    EXPECT_LT(player->duration(), 10.0);
    const QSize size = player->animationSize();
    ASSERT_FALSE(size.isEmpty());

    QList<QImage> pictures;
    for (double p : {0.1, 0.5, 0.9}) {
      player->setCurrentProgress(p);
      pictures << player->renderFrame(size);
    }
    bool drawn = false;
    for (const QImage& picture : pictures)
      for (int y = 0; y < picture.height() && !drawn; y += 2)
        for (int x = 0; x < picture.width() && !drawn; x += 2) drawn = qAlpha(picture.pixel(x, y)) > 0;
    EXPECT_TRUE(drawn);
    EXPECT_TRUE(pictures[0] != pictures[1] && pictures[1] != pictures[2]) << "it moves";

    Ends ends;
    player->play(ends.record());
    time.scheduler.advance(qint64(std::ceil(player->duration() * 1000)));
    EXPECT_EQ(ends.completions, QList<bool>{true});
  }
}
