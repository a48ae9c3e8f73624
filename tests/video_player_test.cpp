// The video player: the machine's player decodes the shipped clips, reports their ends,
// takes a second clip without a blank frame and runs several at once; the fake records what
// screens ask of it; the view paints frames aspect-fill within chosen rounded corners.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QGraphicsOpacityEffect>
#include <QMediaFormat>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QWidget>

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

#include "platform/media/VideoClip.h"
#include "platform/media/VideoModule.h"
#include "platform/media/VideoPlayer.h"
#ifdef PELLORA_HAVE_LOCALSERVICE
#include "localservice/DemoContent.h"
#endif
#include "support/ResidentMemory.h"
#include "support/ScopedShared.h"

using namespace platform;

namespace {

const QString kClip = QStringLiteral(":/videos/custom.mp4");
const QString kBanner1 = QStringLiteral(":/videos/index_banner1.mp4");
const QString kBanner2 = QStringLiteral(":/videos/index_banner2.mp4");
// Real decoding on a shared, loaded machine: the waits guard against a hang only.
constexpr int kRealTimeGuardMs = 60000;

// The shipped clips are VP9 in MP4, decoded by GStreamer's good plugins; the service's clips
// are H.264, decoded with OpenH264 in the video module. Without the media plugins
// scripts/setup installs the machine cannot play them at all.
bool canDecodeClip() {
  // (This backend lists neither MP4 among its containers nor VP9 among its codecs; it lists
  // H.264 once the libav plugin is in, which comes with the good plugins.)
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

// The first-run guide's clips are VP9 in MP4, decoded by the good plugins (which also bring
// the MP4 demuxer): each plays, at its own size.
TEST(VideoPlayerTest, TheGuidesClipsPlay) {
  if (!canDecodeClip()) GTEST_SKIP() << "no H.264/MP4 decoder in Qt Multimedia's backend (run scripts/setup)";
  const struct {
    const char* name;
    QSize size;
  } clips[] = {
      {"guide_hellow", {390, 844}},      {"guide0_compressed", {392, 580}}, {"guide1_compressed", {392, 580}},
      {"guide2_compressed", {392, 580}}, {"face_swap_guide", {390, 560}},
  };
  for (const auto& c : clips) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<VideoPlayer> player = VideoPlayer::make(QStringLiteral(":/videos/%1.mp4").arg(c.name));
    QSignalSpy failures(player.get(), &VideoPlayer::failed);
    player->play();
    ASSERT_TRUE(processEventsUntil([&] { return !player->currentFrame().isNull() || !failures.isEmpty(); },
                                   kRealTimeGuardMs));
    ASSERT_TRUE(failures.isEmpty()) << failures.first().first().toString().toStdString();
    EXPECT_EQ(player->currentFrame().size(), c.size);
  }
}

TEST(VideoPlayerTest, TwoClipsTakeTurnsWithoutABlankFrameBetweenThem) {
  if (!canDecodeClip()) GTEST_SKIP() << "no H.264/MP4 decoder in Qt Multimedia's backend (run scripts/setup)";
  // Made empty and given its clip, as a player that waits for its item.
  std::unique_ptr<VideoPlayer> player = VideoPlayer::make();
  VideoPlayerView view;
  view.resize(390, 455);
  view.setPlayer(player.get());
  view.show();  // a clip decodes while a view shows it
  QSignalSpy ends(player.get(), &VideoPlayer::playedToEnd);
  QSignalSpy failures(player.get(), &VideoPlayer::failed);
  int frames = 0, blank = 0, emptyView = 0;
  QStringList clipsSeen;
  QElapsedTimer sinceEnd;
  qint64 switchMs = -1;
  QObject::connect(player.get(), &VideoPlayer::frameChanged, [&](const QImage& frame) {
    ++frames;
    if (!hasLight(frame)) ++blank;
    if (view.frameRect().isEmpty()) ++emptyView;
    if (clipsSeen.isEmpty() || clipsSeen.last() != player->source()) {
      clipsSeen << player->source();
      if (sinceEnd.isValid()) switchMs = sinceEnd.elapsed();
    }
  });
  // Each end brings the other clip from its start, as the main screen's banner does.
  QObject::connect(player.get(), &VideoPlayer::playedToEnd, [&] {
    if (ends.size() > 1) return;
    sinceEnd.start();
    player->setSource(player->source() == kBanner1 ? kBanner2 : kBanner1);
    player->seek(0);
    player->play();
  });
  player->setVolume(0);
  player->setSource(kBanner1);
  player->play();
  ASSERT_TRUE(processEventsUntil([&] { return frames > 0 || !failures.isEmpty(); }, kRealTimeGuardMs));
  ASSERT_TRUE(failures.isEmpty()) << failures.first().first().toString().toStdString();
  // The banner (384 x 448) comes scaled to the pixels its view paints.
  EXPECT_EQ(player->currentFrame().size(), QSize(390, 455));
  player->seek(2500);

  // The second clip plays through to its own end (three seconds).
  ASSERT_TRUE(processEventsUntil([&] { return ends.size() == 2 || !failures.isEmpty(); }, kRealTimeGuardMs));
  EXPECT_TRUE(failures.isEmpty());
  EXPECT_EQ(player->source(), kBanner2);
  EXPECT_EQ(clipsSeen, QStringList({kBanner1, kBanner2}));
  // How long the last picture of the first clip stood before the second clip's first.
  RecordProperty("switch_ms", int(switchMs));
  EXPECT_GE(switchMs, 0);
  EXPECT_GT(frames, 30);
  EXPECT_EQ(blank, 0);
  EXPECT_EQ(emptyView, 0);
  EXPECT_FALSE(player->isPlaying());
  EXPECT_FALSE(player->currentFrame().isNull());
}

// Each looping card is seeked to its start and played again from its end report, four
// pipelines at once: every one goes on with new frames.
TEST(VideoPlayerTest, SeveralPlayersLoopTheirClipsAtOnce) {
  if (!canDecodeClip()) GTEST_SKIP() << "no H.264/MP4 decoder in Qt Multimedia's backend (run scripts/setup)";
  // Four cards of a list, each looping its demo by a seek to the start at the end.
  struct Card {
    std::unique_ptr<VideoPlayer> player;
    int frames = 0;
    int ends = 0;
  };
  std::vector<Card> cards(4);
  for (Card& card : cards) {
    card.player = VideoPlayer::make(kClip);
    VideoPlayer* player = card.player.get();
    QObject::connect(player, &VideoPlayer::frameChanged, [&card] { ++card.frames; });
    QObject::connect(player, &VideoPlayer::playedToEnd, [&card, player] {
      ++card.ends;
      player->seek(0);
      player->play();
    });
    player->setVolume(0);
    player->play();
  }
  auto all = [&](auto holds) { return std::all_of(cards.begin(), cards.end(), holds); };
  ASSERT_TRUE(processEventsUntil([&] { return all([](const Card& c) { return c.frames > 0; }); }, kRealTimeGuardMs));
  for (Card& card : cards) card.player->seek(3600);
  ASSERT_TRUE(processEventsUntil([&] { return all([](const Card& c) { return c.ends > 0; }); }, kRealTimeGuardMs));
  for (Card& card : cards) card.frames = 0;
  ASSERT_TRUE(processEventsUntil([&] { return all([](const Card& c) { return c.frames > 3; }); }, kRealTimeGuardMs));
  // (The position the backend reports trails a seek, so the new frames are the proof.)
  for (Card& card : cards) EXPECT_TRUE(card.player->isPlaying());
}

// What the process holds, from /proc/self/status.
struct Usage {
  int threads = 0;
  qint64 rssKb = 0;
};
Usage usageNow() {
  Usage u;
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly)) return u;
  for (const QByteArray& line : status.readAll().split('\n')) {
    const QList<QByteArray> parts = line.simplified().split(' ');
    if (parts.size() < 2) continue;
    if (parts[0] == "Threads:") u.threads = parts[1].toInt();
    if (parts[0] == "VmRSS:") u.rssKb = parts[1].toLongLong();
  }
  return u;
}

// Two clips playing on screen; one is hidden: it stops at once, lets go of its pipeline after
// the grace (its threads and memory with it) while the other plays on, and, shown again,
// goes on from the picture it stopped at.
TEST(VideoPlayerTest, AHiddenClipLetsGoOfItsPipelineThreadsAndMemoryAndComesBackWhereItWas) {
  if (!canDecodeClip()) GTEST_SKIP() << "no H.264/MP4 decoder in Qt Multimedia's backend (run scripts/setup)";
  QWidget window;
  window.resize(390, 844);
  VideoPlayerView shown(&window), hidden(&window);
  shown.setGeometry(0, 0, 390, 455);
  hidden.setGeometry(0, 455, 390, 389);
  std::unique_ptr<VideoPlayer> stays = VideoPlayer::make(kBanner1);
  std::unique_ptr<VideoPlayer> goes = VideoPlayer::make(kClip);
  int staysFrames = 0, goesFrames = 0;
  qint64 goesAt = -1;
  for (VideoPlayer* p : {stays.get(), goes.get()}) {
    // Looping, as the screens do.
    QObject::connect(p, &VideoPlayer::playedToEnd, p, [p] {
      p->seek(0);
      p->play();
    });
  }
  QObject::connect(stays.get(), &VideoPlayer::frameChanged, [&] { ++staysFrames; });
  QObject::connect(goes.get(), &VideoPlayer::frameChanged, [&] {
    ++goesFrames;
    goesAt = goes->position();
  });
  shown.setPlayer(stays.get());
  hidden.setPlayer(goes.get());
  window.show();
  stays->play();
  goes->play();
  ASSERT_TRUE(processEventsUntil([&] { return staysFrames > 20 && goesFrames > 20; }, kRealTimeGuardMs));
  const Usage both = usageNow();

  hidden.hide();
  ASSERT_TRUE(processEventsUntil([&] { return !goes->isDecoding(); }, 1000));
  ASSERT_TRUE(processEventsUntil([&] { return !goes->hasPipeline(); }, kRealTimeGuardMs));
  const QImage still = goes->currentFrame();
  const qint64 kept = goes->position();
  // The pipeline goes on the media queue, after the player let go of it.
  processEventsUntil([&] { return usageNow().threads <= both.threads - 2; }, 5000);
  const Usage one = usageNow();
  RecordProperty("threads_both", both.threads);
  RecordProperty("threads_one", one.threads);
  RecordProperty("rss_kb_both", int(both.rssKb));
  RecordProperty("rss_kb_one", int(one.rssKb));
  // A pipeline runs its demuxer and its decoder on threads of their own.
  EXPECT_LE(one.threads, both.threads - 2);
  if (ResidentMemory::kFreedMemoryLeaves) EXPECT_LT(one.rssKb, both.rssKb - 2048);
  EXPECT_FALSE(still.isNull());
  EXPECT_EQ(goes->picture(), still);
  const int before = staysFrames;
  ASSERT_TRUE(processEventsUntil([&] { return staysFrames > before + 10; }, kRealTimeGuardMs));

  goesAt = -1;
  hidden.show();
  ASSERT_TRUE(processEventsUntil([&] { return goesAt >= 0; }, kRealTimeGuardMs));
  // Its first picture back is the one it stopped at, or the next.
  EXPECT_GE(goesAt, kept - 5);
  EXPECT_LE(goesAt, kept + 100);
}

// Every pipeline let go hands back all it held. Two clips taking turns open a new pipeline
// for each turn; one that stayed behind (its decoder, its pool of pictures) cost a couple of
// megabytes a turn, for as long as the process ran. Counted in what the allocator has handed
// out and not taken back, which what it keeps for later reuse does not blur. For each of the
// decoders in use: the shipped clips' (VP9) and the service's (H.264).
TEST(VideoModuleTest, PipelinesLetGoHoldNothingAfterwards) {
  if (!canDecodeClip()) GTEST_SKIP() << "no H.264/MP4 decoder in Qt Multimedia's backend (run scripts/setup)";
  QString why;
  const videomodule::Module* module = videomodule::load(&why);
  ASSERT_NE(module, nullptr) << why.toStdString();
  QTemporaryDir dir;
  QStringList files{VideoClip::playableFile(kBanner1, &why)};
  ASSERT_FALSE(files.first().isEmpty()) << why.toStdString();
#ifdef PELLORA_HAVE_LOCALSERVICE
  {
    QFile demo(dir.filePath(QStringLiteral("demo.mp4")));
    ASSERT_TRUE(demo.open(QIODevice::WriteOnly));
    demo.write(localservice::DemoContent::demoVideo(QStringLiteral("ai_cartoon")));
    files << demo.fileName();
  }
#endif
  const auto inUse = [] {
    const struct mallinfo2 m = mallinfo2();
    return qint64(m.uordblks + m.hblkhd);
  };
  for (const QString& file : std::as_const(files)) {
    SCOPED_TRACE(file.toStdString());
    const auto turn = [&] {
      std::atomic<int> frames{0};
      videomodule::PipelineEvents events;
      events.frame = [&frames](const QImage&, qint64) { ++frames; };
      std::unique_ptr<videomodule::Pipeline> pipeline = module->makePipeline(std::move(events));
      QString error;
      ASSERT_TRUE(pipeline->open(file, 0, QSize(390, 455), &error)) << error.toStdString();
      pipeline->setPlaying(true);
      QElapsedTimer guard;
      guard.start();
      while (frames < 5 && guard.elapsed() < kRealTimeGuardMs) std::this_thread::sleep_for(std::chrono::milliseconds(5));
      ASSERT_GE(frames, 5);
      pipeline.reset();
      module->trim();
    };
    // The first turns load the decoders and fill the library's own lasting tables.
    for (int i = 0; i < 2; ++i) ASSERT_NO_FATAL_FAILURE(turn());
    const qint64 settled = inUse();
    for (int i = 0; i < 10; ++i) ASSERT_NO_FATAL_FAILURE(turn());
    const qint64 grown = inUse() - settled;
    RecordProperty("grown_kb", int(grown / 1024));
    EXPECT_LT(grown, qint64(4) << 20) << "ten pipelines let go left " << grown / 1024 << " KiB behind";
  }
}

// A clip's poster is its first picture, taken once: kept beside the clip and read from there
// afterwards, taken again only when the clip is newer. A shipped clip's is built in.
TEST(VideoClipTest, APosterIsTakenOnceKeptBesideItsClipAndReadFromThere) {
  if (!canDecodeClip()) GTEST_SKIP() << "no H.264/MP4 decoder in Qt Multimedia's backend (run scripts/setup)";
  QTemporaryDir dir;
  const QString clip = dir.filePath(QStringLiteral("demo.mp4"));
  ASSERT_TRUE(QFile::copy(kClip, clip));
  QFile::setPermissions(clip, QFile::ReadOwner | QFile::WriteOwner);
  const QString kept = dir.filePath(QStringLiteral("demo.poster.jpg"));
  EXPECT_EQ(VideoClip::posterPath(clip), kept);
  const auto load = [](const QString& source) {
    QObject context;
    VideoClip::Poster poster = VideoClip::loadPoster(source, &context, [](const QImage&) {});
    return std::make_pair(poster.picture.valid() ? poster.picture.get() : QImage(), poster.kept);
  };

  const auto [taken, takenWasKept] = load(clip);
  EXPECT_FALSE(takenWasKept);
  EXPECT_EQ(taken.size(), QSize(360, 640));
  EXPECT_TRUE(hasLight(taken));
  ASSERT_TRUE(QFile::exists(kept));

  // Read from where it is kept: a picture put there is what comes back.
  QImage marker(8, 8, QImage::Format_RGB32);
  marker.fill(Qt::magenta);
  ASSERT_TRUE(marker.save(kept, "JPG"));
  const auto [read, readWasKept] = load(clip);
  EXPECT_TRUE(readWasKept);
  EXPECT_EQ(read.size(), QSize(8, 8));

  // A kept poster that is torn (a write cut short by a crash elsewhere) is taken again and
  // kept whole.
  {
    QFile torn(kept);
    ASSERT_TRUE(torn.open(QIODevice::WriteOnly | QIODevice::Truncate));
    torn.write(QByteArray("\xff\xd8\xff\xe0 cut short", 15));
  }
  EXPECT_EQ(load(clip).first.size(), QSize(360, 640));
  EXPECT_EQ(QImage(kept).size(), QSize(360, 640));

  // A newer clip has its poster taken again.
  QFile touch(clip);
  ASSERT_TRUE(touch.open(QIODevice::ReadWrite));
  touch.setFileTime(QDateTime::currentDateTime().addSecs(60), QFileDevice::FileModificationTime);
  touch.close();
  EXPECT_EQ(load(clip).first.size(), QSize(360, 640));

  // A shipped clip's poster is built in: nothing is taken or written.
  const auto [shipped, shippedWasKept] = load(kBanner1);
  EXPECT_TRUE(shippedWasKept);
  EXPECT_EQ(shipped.size(), QSize(384, 448));
}

// A launch reads its first clip's poster ahead while the screen is put together: the player
// made for the clip has its picture from the start. The read is taken over once.
TEST(VideoClipTest, APosterReadAheadIsThePlayersFromTheStart) {
  VideoPlayer::readPosterAhead(kBanner1);
  ASSERT_TRUE(QThreadPool::globalInstance()->waitForDone(kRealTimeGuardMs));
  std::unique_ptr<VideoPlayer> first = VideoPlayer::make(kBanner1);
  EXPECT_EQ(first->picture().size(), QSize(384, 448));

  std::unique_ptr<VideoPlayer> second = VideoPlayer::make(kBanner1);
  ASSERT_TRUE(processEventsUntil([&] { return !second->picture().isNull(); }, kRealTimeGuardMs));
  EXPECT_EQ(second->picture().size(), QSize(384, 448));
}

TEST(VideoClipTest, AClipWithoutAPictureHasNoPosterAndNothingIsKept) {
  QTemporaryDir dir;
  struct Case {
    const char* name;
    QByteArray bytes;
  } cases[] = {
      {"torn", [] {
         QFile f(kClip);
         f.open(QIODevice::ReadOnly);
         return f.read(2000);
       }()},
      {"not a clip", QByteArray("this is not a video at all", 26)},
      {"empty", QByteArray()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString clip = dir.filePath(QString::fromLatin1(c.name) + QStringLiteral(".mp4"));
    QFile file(clip);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(c.bytes);
    file.close();
    QObject context;
    VideoClip::Poster poster = VideoClip::loadPoster(clip, &context, [](const QImage&) {});
    ASSERT_TRUE(poster.picture.valid());
    EXPECT_TRUE(poster.picture.get().isNull());
    EXPECT_FALSE(QFile::exists(VideoClip::posterPath(clip)));
  }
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
    EXPECT_FALSE(player->isPlaying());
    EXPECT_FALSE(player->hasPipeline());
  }
}

// A clip cut short (a third of its file) plays what there is of it and ends, or fails once:
// it never leaves the player waiting.
TEST(VideoPlayerTest, ATornClipEndsOrFailsOnce) {
  if (!canDecodeClip()) GTEST_SKIP() << "no H.264/MP4 decoder in Qt Multimedia's backend (run scripts/setup)";
  QTemporaryDir dir;
  const QString torn = dir.filePath(QStringLiteral("torn.mp4"));
  {
    QFile whole(kClip), cut(torn);
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly) && cut.open(QIODevice::WriteOnly));
    cut.write(whole.read(whole.size() / 3));
  }
  std::unique_ptr<VideoPlayer> player = VideoPlayer::make(torn);
  QSignalSpy failures(player.get(), &VideoPlayer::failed);
  QSignalSpy ends(player.get(), &VideoPlayer::playedToEnd);
  player->play();
  ASSERT_TRUE(processEventsUntil([&] { return !failures.isEmpty() || !ends.isEmpty(); }, kRealTimeGuardMs));
  processEventsUntil([] { return false; }, 300);
  EXPECT_EQ(failures.size() + ends.size(), 1);
  EXPECT_FALSE(player->isPlaying());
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
    fakes.last()->advance(700);
    player->pause();
    fakes.last()->advance(300);  // paused: stays
    EXPECT_EQ(player->position(), 700);
    player->setVolume(0);
    EXPECT_EQ(fakes.last()->calls(),
              QStringList({"muted true", "play", "seek 0", "play", "pause", "volume 0"}));
    EXPECT_TRUE(player->isMuted());
    EXPECT_EQ(player->volume(), 0.0f);

    // Another clip: from its start, the frame kept until the new clip shows one.
    QImage frame(4, 4, QImage::Format_RGB32);
    frame.fill(Qt::white);
    fakes.last()->showFrame(frame);
    player->setSource(kBanner2);
    EXPECT_EQ(player->source(), kBanner2);
    EXPECT_EQ(player->position(), 0);
    EXPECT_EQ(player->currentFrame(), frame);
    EXPECT_EQ(fakes.last()->calls().last(), "source " + kBanner2);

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

TEST(VideoPlayerViewTest, ChosenCornersAreRoundedTheOthersStaySquare) {
  // A card's demo: 180 x 152, rounded on three corners; its frames come scaled to the view's
  // pixels or, before that, as the clip has them.
  FakeVideoPlayer player;
  VideoPlayerView view;
  view.resize(180, 152);
  view.setPlayer(&player);
  for (const QSize& size : {QSize(360, 640), QSize(180, 152)}) {
    SCOPED_TRACE(size.width());
    QImage frame(size, QImage::Format_RGB32);
    frame.fill(Qt::white);
    player.showFrame(frame);
    EXPECT_EQ(view.frameRect(), size.width() == 360 ? QRectF(0, -84, 180, 320) : QRectF(0, 0, 180, 152));

    struct Case {
      unsigned corners;
      bool topLeft, topRight, bottomLeft, bottomRight;  // drawn into that corner pixel
    } cases[] = {
        {TopLeft | TopRight | BottomLeft, false, false, false, true},
        {TopRight | BottomLeft | BottomRight, true, false, false, false},
        {AllCorners, false, false, false, false},
        {0, true, true, true, true},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.corners);
      view.setCornerRadius(21, c.corners);
      QImage shot(view.size(), QImage::Format_RGB32);
      shot.fill(Qt::black);
      view.render(&shot);
      EXPECT_EQ(shot.pixel(1, 1) == qRgb(255, 255, 255), c.topLeft);
      EXPECT_EQ(shot.pixel(178, 1) == qRgb(255, 255, 255), c.topRight);
      EXPECT_EQ(shot.pixel(1, 150) == qRgb(255, 255, 255), c.bottomLeft);
      EXPECT_EQ(shot.pixel(178, 150) == qRgb(255, 255, 255), c.bottomRight);
      // Inside the corners the frame is whole.
      EXPECT_EQ(shot.pixel(90, 76), qRgb(255, 255, 255));
      EXPECT_EQ(shot.pixel(21, 1), qRgb(255, 255, 255));
      EXPECT_EQ(shot.pixel(1, 21), qRgb(255, 255, 255));
      EXPECT_EQ(shot.pixel(158, 150), qRgb(255, 255, 255));
    }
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

  // The next frame replaces the one painted, and a new size crops afresh.
  QImage next(400, 100, QImage::Format_RGB32);
  next.fill(bands[3]);
  player.showFrame(next);
  view.render(&shot);
  EXPECT_EQ(shot.pixel(10, 50), bands[3]);
  player.showFrame(frame);
  view.resize(200, 100);
  QImage wide(view.size(), QImage::Format_RGB32);
  view.render(&wide);
  EXPECT_EQ(wide.pixel(10, 50), bands[1]);
  EXPECT_EQ(wide.pixel(190, 50), bands[2]);

  // A player that goes away leaves the view empty, not dangling.
  {
    FakeVideoPlayer gone;
    view.setPlayer(&gone);
  }
  EXPECT_EQ(view.player(), nullptr);
  EXPECT_TRUE(view.frameRect().isEmpty());
}

// Frames scaled into the view (a poster, a clip not yet decoded at the view's size) replace
// the one before wholly: a frame's see-through part shows what is under the view, not the
// frame before it, and rounded corners stay cut frame after frame.
TEST(VideoPlayerViewTest, AScaledFrameReplacesTheOneBeforeWhole) {
  FakeVideoPlayer player;
  VideoPlayerView view;
  view.resize(100, 100);
  view.setPlayer(&player);
  const auto shot = [&view] {
    QImage image(view.size(), QImage::Format_RGB32);
    image.fill(Qt::blue);
    view.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);  // no window background
    return image;
  };
  for (const qreal radius : {0.0, 20.0}) {
    SCOPED_TRACE(radius);
    view.setCornerRadius(radius);
    QImage red(200, 200, QImage::Format_ARGB32_Premultiplied);
    red.fill(Qt::red);
    player.showFrame(red);
    EXPECT_EQ(shot().pixel(50, 50), qRgb(255, 0, 0));
    QImage half(200, 200, QImage::Format_ARGB32_Premultiplied);
    half.fill(Qt::transparent);
    for (int y = 0; y < 200; ++y)
      for (int x = 100; x < 200; ++x) half.setPixel(x, y, qRgb(0, 255, 0));
    player.showFrame(half);
    const QImage after = shot();
    EXPECT_EQ(after.pixel(25, 50), qRgb(0, 0, 255));
    EXPECT_EQ(after.pixel(75, 50), qRgb(0, 255, 0));
    EXPECT_EQ(after.pixel(99, 99), radius > 0 ? qRgb(0, 0, 255) : qRgb(0, 255, 0));
    player.showFrame(red);
    EXPECT_EQ(shot().pixel(1, 1), radius > 0 ? qRgb(0, 0, 255) : qRgb(255, 0, 0));
  }
}

// A clip on a screen that is fading (in or out) is seen through, over what lies beneath it,
// on every paint: the view never claims to cover what is under it, which would leave that
// unpainted and show the clip at full strength, or over black.
TEST(VideoPlayerViewTest, AClipOnAFadingScreenIsSeenThroughOverWhatLiesBeneath) {
  QWidget window;
  window.resize(200, 200);
  window.setAutoFillBackground(true);
  QPalette blue = window.palette();
  blue.setColor(QPalette::Window, Qt::blue);
  window.setPalette(blue);
  QWidget screen(&window);
  screen.setGeometry(window.rect());
  auto* fade = new QGraphicsOpacityEffect(&screen);
  fade->setOpacity(0.5);
  screen.setGraphicsEffect(fade);
  FakeVideoPlayer player;
  VideoPlayerView view(&screen);
  view.setGeometry(50, 50, 100, 100);
  view.setPlayer(&player);
  QImage red(100, 100, QImage::Format_RGB32);
  red.fill(Qt::red);
  player.showFrame(red);
  window.show();
  for (int paint = 0; paint < 3; ++paint) {
    SCOPED_TRACE(paint);
    const QColor seen = window.grab().toImage().pixelColor(100, 100);
    EXPECT_NEAR(seen.red(), 128, 4);
    EXPECT_NEAR(seen.blue(), 128, 4);
  }
}
