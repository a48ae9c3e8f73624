// Only what is on screen decodes: a player whose view goes out of sight is paused at once and
// lets go of its pipeline after the grace, keeping its last frame and its place; it comes back
// from there. The process holds a fixed number of pipelines. Screens' own pauses stand. A view
// shows the clip's poster until the first frame. On stand-in players and virtual time.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QGraphicsOpacityEffect>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

#include "platform/foundation/Scheduler.h"
#include "platform/media/VideoPlayer.h"
#include "support/DrainEvents.h"
#include "support/ScopedShared.h"

using namespace platform;

namespace {

const QString kClip = QStringLiteral(":/videos/custom.mp4");

QImage filled(const QColor& colour, const QSize& size = {40, 30}) {
  QImage image(size, QImage::Format_RGB32);
  image.fill(colour);
  return image;
}

// A phone-sized window with a page (as a tab's or a pushed screen's) holding a list viewport
// (which clips what scrolls out of it), and a player's view in that viewport.
class VideoVisibility : public ::testing::Test {
 public:
  void SetUp() override {
    window.resize(390, 844);
    page = new QWidget(&window);
    page->setGeometry(window.rect());
    viewport = new QWidget(page);
    viewport->setGeometry(0, 100, 390, 600);
    window.show();
  }

  // A view at `at` in the viewport, showing a new player of `source` that a screen has
  // asked to play.
  FakeVideoPlayer* playingView(const QRect& at = {20, 20, 180, 152}, const QString& source = kClip) {
    auto player = VideoPlayer::make(source);
    auto* view = new VideoPlayerView(viewport);
    view->setGeometry(at);
    view->setPlayer(player.get());
    view->show();
    player->play();
    views.push_back(view);
    owned.push_back(std::move(player));
    settle();
    return fakes.last();
  }
  VideoPlayerView* viewOf(const FakeVideoPlayer* player) const {
    for (VideoPlayerView* v : views)
      if (v->player() == player) return v;
    return nullptr;
  }

  // The players decide on the next turn of the loop (and what a view cannot hear of, on
  // their next look): waits for that, not for any time to pass.
  void settle() { drainMainQueue(); }
  bool settlesTo(const std::function<bool()>& done) {
    return processEventsUntil([&] {
      settle();
      return done();
    });
  }

  ScopedVirtualTime time;
  ScopedFakeVideoPlayers fakes;
  QWidget window;
  QWidget* page = nullptr;
  QWidget* viewport = nullptr;
  std::vector<VideoPlayerView*> views;
  std::vector<std::unique_ptr<VideoPlayer>> owned;
};

TEST_F(VideoVisibility, AClipOutOfSightPausesAtOnceLetsGoAfterTheGraceAndComesBackWhereItWas) {
  struct Case {
    const char* name;
    std::function<void(VideoVisibility&, VideoPlayerView*)> leave;
    std::function<void(VideoVisibility&, VideoPlayerView*)> back;
  } cases[] = {
      {"its view hidden", [](auto&, VideoPlayerView* v) { v->hide(); }, [](auto&, VideoPlayerView* v) { v->show(); }},
      {"its page hidden (another tab)", [](VideoVisibility& t, auto*) { t.page->hide(); },
       [](VideoVisibility& t, auto*) { t.page->show(); }},
      {"scrolled out of the list", [](auto&, VideoPlayerView* v) { v->move(20, -400); },
       [](auto&, VideoPlayerView* v) { v->move(20, 20); }},
      {"covered by a screen presented over it",
       [](VideoVisibility& t, auto*) {
         auto* cover = new QWidget(&t.window);
         cover->setObjectName("cover");
         cover->setAutoFillBackground(true);
         cover->setGeometry(t.window.rect());
         cover->show();
       },
       [](VideoVisibility& t, auto*) { delete t.window.findChild<QWidget*>("cover"); }},
      {"faded out", [](auto&, VideoPlayerView* v) {
         auto* fade = new QGraphicsOpacityEffect(v->parentWidget());
         fade->setOpacity(0);
         v->parentWidget()->setGraphicsEffect(fade);
       },
       [](auto&, VideoPlayerView* v) { v->parentWidget()->setGraphicsEffect(nullptr); }},
      {"its window minimised", [](VideoVisibility& t, auto*) { t.window.showMinimized(); },
       [](VideoVisibility& t, auto*) { t.window.showNormal(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeVideoPlayer* player = playingView();
    VideoPlayerView* view = viewOf(player);
    ASSERT_TRUE(player->isDecoding());
    EXPECT_EQ(player->pipelineCalls(), QStringList({"open " + kClip + " at 0", "play"}));
    player->advance(1500);
    const QImage last = filled(Qt::red);
    player->showFrame(last);
    player->clearPipelineCalls();

    c.leave(*this, view);
    ASSERT_TRUE(settlesTo([&] { return !player->isDecoding(); }));
    EXPECT_FALSE(player->isOnScreen());
    EXPECT_EQ(player->pipelineCalls(), QStringList({"pause"}));
    time.scheduler.advance(VideoPlayer::kReleaseGraceMs - 1);
    EXPECT_TRUE(player->hasPipeline());
    time.scheduler.advance(1);
    EXPECT_FALSE(player->hasPipeline());
    EXPECT_EQ(player->pipelineCalls(), QStringList({"pause", "close"}));
    // The still: the last frame, and the place it was taken at.
    EXPECT_EQ(player->picture(), last);
    EXPECT_EQ(player->position(), 1500);

    c.back(*this, view);
    ASSERT_TRUE(settlesTo([&] { return player->isDecoding(); }));
    EXPECT_EQ(player->pipelineCalls(), QStringList({"pause", "close", "open " + kClip + " at 1500", "play"}));
    // All along, the screen asked for nothing: it still wants the clip to play.
    EXPECT_EQ(player->calls(), QStringList({"play"}));
    EXPECT_TRUE(player->isPlaying());
    owned.clear();
    qDeleteAll(views);
    views.clear();
    settle();
  }
  EXPECT_EQ(VideoPlayer::livePipelineCount(), 0);
}

TEST_F(VideoVisibility, BackInSightWithinTheGraceTheSamePipelinePlaysOn) {
  FakeVideoPlayer* player = playingView();
  page->hide();
  ASSERT_TRUE(settlesTo([&] { return !player->isDecoding(); }));
  time.scheduler.advance(VideoPlayer::kReleaseGraceMs - 100);
  page->show();
  ASSERT_TRUE(settlesTo([&] { return player->isDecoding(); }));
  EXPECT_EQ(player->pipelineCalls(), QStringList({"open " + kClip + " at 0", "play", "pause", "play"}));
  // The grace that was running is over with.
  time.scheduler.advance(VideoPlayer::kReleaseGraceMs);
  EXPECT_TRUE(player->hasPipeline());
}

TEST_F(VideoVisibility, AScreensOwnPauseStandsWhenItsClipComesBackInSight) {
  FakeVideoPlayer* player = playingView();
  player->pause();  // as the main screen does when the application goes to the background
  settle();
  EXPECT_FALSE(player->isDecoding());
  page->hide();
  settle();
  time.scheduler.advance(VideoPlayer::kReleaseGraceMs);
  EXPECT_FALSE(player->hasPipeline());
  page->show();
  settle();
  EXPECT_FALSE(player->hasPipeline());
  EXPECT_FALSE(player->isPlaying());
  // Played again while out of sight, it waits for its view.
  page->hide();
  player->play();
  settle();
  EXPECT_FALSE(player->hasPipeline());
  page->show();
  ASSERT_TRUE(settlesTo([&] { return player->isDecoding(); }));
}

TEST_F(VideoVisibility, AtMostFivePipelinesLiveAndOneOutOfSightGivesItsSlotAtOnce) {
  // Seven cards in sight, two columns: more than a screen ever shows.
  std::vector<FakeVideoPlayer*> players;
  for (int i = 0; i < 7; ++i) {
    players.push_back(playingView(QRect((i % 2) * 195, (i / 2) * 150, 180, 140)));
    players.back()->showFrame(filled(Qt::blue));
  }
  EXPECT_EQ(VideoPlayer::livePipelineCount(), VideoPlayer::kMaxLivePipelines);
  for (int i = 0; i < 7; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(players[i]->isDecoding(), i < 5);
    // One waiting shows what it has.
    EXPECT_FALSE(players[i]->picture().isNull());
  }
  // Two scrolled away: their slots go to the two waiting before the grace is over.
  viewOf(players[0])->move(0, -500);
  viewOf(players[1])->move(0, -500);
  ASSERT_TRUE(settlesTo([&] { return players[5]->isDecoding() && players[6]->isDecoding(); }));
  EXPECT_FALSE(players[0]->hasPipeline());
  EXPECT_FALSE(players[1]->hasPipeline());
  EXPECT_EQ(VideoPlayer::livePipelineCount(), VideoPlayer::kMaxLivePipelines);
  // A player that goes frees its slot for one that waits.
  viewOf(players[0])->move(0, 0);
  settle();
  EXPECT_FALSE(players[0]->hasPipeline());
  owned.erase(owned.begin() + 2);  // players[2]
  ASSERT_TRUE(settlesTo([&] { return players[0]->isDecoding(); }));
  EXPECT_EQ(VideoPlayer::livePipelineCount(), VideoPlayer::kMaxLivePipelines);
}

TEST_F(VideoVisibility, NothingDecodesBehindAnOpaqueScreenOrOnAHiddenPage) {
  // As the guide's carousel waits behind its welcome page, and a tab's page behind another.
  auto* hiddenPage = new QWidget(&window);
  hiddenPage->setGeometry(window.rect());
  hiddenPage->hide();
  auto behind = VideoPlayer::make(kClip);
  auto* behindView = new VideoPlayerView(viewport);
  behindView->setGeometry(0, 0, 390, 400);
  behindView->setPlayer(behind.get());
  behindView->show();
  auto onHiddenPage = VideoPlayer::make(kClip);
  auto* hiddenView = new VideoPlayerView(hiddenPage);
  hiddenView->setGeometry(0, 0, 390, 400);
  hiddenView->setPlayer(onHiddenPage.get());
  hiddenView->show();
  auto* cover = new QWidget(&window);
  cover->setAutoFillBackground(true);
  cover->setGeometry(window.rect());
  cover->show();
  behind->play();
  onHiddenPage->play();
  settle();
  ASSERT_TRUE(processEventsUntil([&] {
    settle();
    return !behind->isOnScreen();
  }));
  EXPECT_FALSE(behind->hasPipeline());
  EXPECT_FALSE(onHiddenPage->hasPipeline());
  EXPECT_EQ(VideoPlayer::livePipelineCount(), 0);
  // A cover with holes in it (transparent) hides nothing.
  cover->setAutoFillBackground(false);
  ASSERT_TRUE(settlesTo([&] { return behind->isDecoding(); }));
}

TEST_F(VideoVisibility, AViewShowsThePosterFromItsFirstPaintUntilTheFirstFrame) {
  const QString other = QStringLiteral(":/videos/index_banner1.mp4");
  fakes.posters.insert(kClip, filled(Qt::red, {180, 152}));
  fakes.posters.insert(other, filled(Qt::green, {180, 152}));
  auto player = VideoPlayer::make(kClip);
  VideoPlayerView view;
  view.resize(180, 152);
  view.setPlayer(player.get());
  const auto centre = [&view] {
    QImage shot(view.size(), QImage::Format_RGB32);
    shot.fill(Qt::black);
    view.render(&shot);
    return QColor(shot.pixel(90, 76));
  };
  EXPECT_EQ(centre(), QColor(Qt::red));
  EXPECT_TRUE(player->currentFrame().isNull());
  fakes.last()->showFrame(filled(Qt::blue, {180, 152}));
  EXPECT_EQ(centre(), QColor(Qt::blue));
  // The clip's own frames stand in from then on: the poster, a whole picture, is let go.
  EXPECT_TRUE(player->poster().isNull());
  // Another clip: its own poster at once, not the last frame of the one before.
  player->setSource(other);
  EXPECT_EQ(centre(), QColor(Qt::green));
  // One without a poster keeps the last frame shown rather than go blank.
  player->setSource(QStringLiteral(":/videos/none.mp4"));
  EXPECT_EQ(centre(), QColor(Qt::blue));
}

}  // namespace
