// The main screen's header: the banner clips take turns from their starts, the banner
// pauses in the background and goes on from there, the layout at two screen widths, and the
// name, button and entries drawn over the video.
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>

#include <cmath>

#include "Module/Index/view/HomeHeaderView.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/media/VideoPlayer.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "support/ScopedShared.h"

using namespace platform;

namespace {

const QString kBanner1 = QStringLiteral(":/videos/index_banner1.mp4");
const QString kBanner2 = QStringLiteral(":/videos/index_banner2.mp4");

class ScopedScreenWidth {
 public:
  explicit ScopedScreenWidth(int width) {
    DeviceProfile profile = DeviceProfile::current();
    profile.pointSize.setWidth(width);
    DeviceProfile::setCurrentForTesting(profile);
  }
  ~ScopedScreenWidth() { DeviceProfile::resetForTesting(); }
};

}  // namespace

TEST(HomeHeaderView, TheTwoClipsTakeTurnsEachFromItsStartSilently) {
  ScopedFakeVideoPlayers players;
  HomeHeaderView header;
  ASSERT_EQ(players.players.size(), 1);
  FakeVideoPlayer* player = players.last();
  EXPECT_EQ(header.items(), QStringList({kBanner1, kBanner2}));
  EXPECT_EQ(player->source(), kBanner1);
  EXPECT_EQ(player->calls(), QStringList({"volume 0", "play"}));
  EXPECT_TRUE(player->isPlaying());
  EXPECT_EQ(header.playerLayer()->player(), player);

  player->clearCalls();
  const QStringList expected[] = {{"source " + kBanner2, "seek 0", "play"}, {"source " + kBanner1, "seek 0", "play"}};
  for (int turn = 0; turn < 4; ++turn) {
    SCOPED_TRACE(turn);
    player->advance(2900);
    player->finishPlaying();
    EXPECT_EQ(player->calls(), expected[turn % 2]);
    EXPECT_EQ(player->source(), turn % 2 == 0 ? kBanner2 : kBanner1);
    EXPECT_EQ(player->position(), 0);
    EXPECT_TRUE(player->isPlaying());
    player->clearCalls();
  }
  // One player for the header's whole life, reuse included.
  header.prepareForReuse();
  EXPECT_EQ(players.players.size(), 1);
  EXPECT_TRUE(player->calls().isEmpty());
}

TEST(HomeHeaderView, TheBackgroundPausesTheBannerAndTheForegroundGoesOnFromThere) {
  ScopedFakeVideoPlayers players;
  auto& center = NotificationCenter::defaultCenter();
  const int observersBefore = center.observerCount(Notifications::kDidEnterBackground);
  {
    HomeHeaderView header;
    FakeVideoPlayer* player = players.last();
    player->finishPlaying();  // on the second clip now
    player->advance(1200);
    player->clearCalls();

    center.post(Notifications::kDidEnterBackground);
    EXPECT_EQ(player->calls(), QStringList({"pause"}));
    EXPECT_FALSE(player->isPlaying());
    player->advance(5000);  // time in the background moves nothing
    center.post(Notifications::kWillEnterForeground);
    EXPECT_EQ(player->calls(), QStringList({"pause", "play"}));
    EXPECT_EQ(player->position(), 1200);
    EXPECT_EQ(player->source(), kBanner2);
    EXPECT_TRUE(player->isPlaying());
  }
  // Gone, the header hears no more.
  EXPECT_EQ(center.observerCount(Notifications::kDidEnterBackground), observersBefore);
  center.post(Notifications::kDidEnterBackground);
  center.post(Notifications::kWillEnterForeground);
}

TEST(HomeHeaderView, LayoutFollowsTheScreenWidth) {
  ScopedFakeVideoPlayers players;
  struct Case {
    int width;
    qreal height;
    int spacing;
  } cases[] = {{390, 454.890, 8}, {393, 458.389, 11}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    ScopedScreenWidth screen(c.width);
    EXPECT_NEAR(HomeHeaderView::headerHeight(c.width), c.height, 1e-3);
    EXPECT_EQ(HomeHeaderView::entrySpacing(c.width), c.spacing);

    HomeHeaderView header;
    header.resize(c.width, qRound(HomeHeaderView::headerHeight(c.width)));
    header.show();  // as the list shows its cells
    // The video covers the whole header, its fraction of a point included.
    EXPECT_EQ(header.playerLayer()->geometry(), QRect(0, 0, c.width, int(std::ceil(c.height))));
    EXPECT_EQ(header.ivName()->geometry().topLeft(), QPoint(20, 65));
    EXPECT_EQ(header.btUser()->geometry().right() + 1, c.width - 20);
    EXPECT_NEAR(header.btUser()->geometry().center().y(), header.ivName()->geometry().center().y(), 1);

    // The entries at their own sizes, 342 points together, fill the row between the margins.
    const QRect baby = header.babyFaceEntryceView()->geometry().translated(header.stackView()->pos());
    const QRect custom = header.customEntryceView()->geometry().translated(header.stackView()->pos());
    EXPECT_EQ(baby.width() + custom.width(), 342);
    EXPECT_EQ(baby.left(), 20);
    EXPECT_EQ(custom.left() - (baby.right() + 1), c.spacing);
    EXPECT_EQ(custom.right() + 1, c.width - 20);
    EXPECT_EQ(header.stackView()->geometry().bottom() + 1, header.height() - 5);
    for (ImageView* entry : {header.babyFaceEntryceView(), header.customEntryceView()}) {
      const auto titles = entry->findChildren<ImageView*>();
      ASSERT_EQ(titles.size(), 1);
      EXPECT_EQ(titles.first()->geometry().topLeft(), QPoint(11, 24));
      EXPECT_FALSE(titles.first()->image().isNull());
    }
  }
}

TEST(HomeHeaderView, TheNameButtonAndEntriesAreDrawnOverTheVideo) {
  ScopedFakeVideoPlayers players;
  HomeHeaderView header;
  header.resize(390, qRound(HomeHeaderView::headerHeight(390)));
  header.show();
  // A frame of one colour no picture of the header uses.
  QImage frame(384, 448, QImage::Format_RGB32);
  frame.fill(qRgb(0, 0, 255));
  players.last()->showFrame(frame);

  QImage shot(header.size(), QImage::Format_RGB32);
  shot.fill(Qt::black);
  header.render(&shot);
  // Where nothing lies over it, the video shows, up to the edges.
  EXPECT_EQ(shot.pixel(195, 200), qRgb(0, 0, 255));
  EXPECT_EQ(shot.pixel(1, 1), qRgb(0, 0, 255));
  EXPECT_EQ(shot.pixel(389, shot.height() - 1), qRgb(0, 0, 255));
  // The entries' cards and the user button cover it.
  const QRect baby = header.babyFaceEntryceView()->geometry().translated(header.stackView()->pos());
  EXPECT_NE(shot.pixel(baby.center().x(), baby.bottom() - 10), qRgb(0, 0, 255));
  const QRect custom = header.customEntryceView()->geometry().translated(header.stackView()->pos());
  EXPECT_NE(shot.pixel(custom.left() + 30, custom.bottom() - 10), qRgb(0, 0, 255));
  bool buttonDrawn = false;
  const QRect user = header.btUser()->geometry();
  for (int x = user.left(); x <= user.right() && !buttonDrawn; ++x)
    buttonDrawn = shot.pixel(x, user.center().y()) != qRgb(0, 0, 255);
  EXPECT_TRUE(buttonDrawn);
}

// Pictures of the header with the real player, for a person to look at: a moment of each
// banner clip. Written only when PELLORA_SHOT_DIR names a folder.
TEST(HomeHeaderShots, TheBannerPlayingUnderTheNameAndEntries) {
  if (qEnvironmentVariableIsEmpty("PELLORA_SHOT_DIR")) GTEST_SKIP() << "PELLORA_SHOT_DIR not set";
  HomeHeaderView header;
  header.resize(390, int(std::ceil(HomeHeaderView::headerHeight(390))));
  header.setAutoFillBackground(true);
  header.show();
  VideoPlayer* player = header.avPlayer();
  int frames = 0;
  QObject::connect(player, &VideoPlayer::frameChanged, [&frames] { ++frames; });
  const QDir dir(qEnvironmentVariable("PELLORA_SHOT_DIR"));
  ASSERT_TRUE(processEventsUntil([&] { return frames > 10; }, 15000));
  header.grab().save(dir.filePath("home-header-banner1.png"));
  ASSERT_TRUE(processEventsUntil([&] { return player->source() == kBanner2; }, 15000));
  frames = 0;
  ASSERT_TRUE(processEventsUntil([&] { return frames > 20; }, 15000));
  header.grab().save(dir.filePath("home-header-banner2.png"));
}
