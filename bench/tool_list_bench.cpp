// One frame of the tool list with four playing demos: the list of the local service's four
// tools (two cards that run, the header, two coming-soon cards), each card's player handed
// the next frame of its clip, then the list painted into an image of its size. The floor,
// measured in the same run, paints the same four frames (aspect-filled and rounded into
// their 180x152 areas) and the four card backgrounds straight onto the image, with no
// player running: the list it takes the cards' places from has players that decode
// nothing. Goal: within 2x of the floor.
//
// Then, with the machine's own players, the four demos downloaded from the local service
// play while the list scrolls down and back for a few seconds in a shown window: the
// longest stretch the main thread was kept from a 1 ms timer (goal: 50 ms at most) and the
// most CPU the main thread used in one stretch are reported.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEventLoop>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>

#include <cstdio>
#include <memory>

#include "Common/Controller/ZTNavgationViewController.h"
#include "Common/Utils/VideoCache.h"
#include "Common/View/Theme.h"
#include "Core/UtilsHttp.h"
#include "Module/Vorlix/AIVorlixViewController.h"
#include "Module/Vorlix/View/VorlixCardCell.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/media/VideoPlayer.h"
#include "platform/ui/Window.h"
#include "support/FloorRatio.h"
#include "support/MainThreadProbe.h"
#include "support/ServiceHarness.h"
#include "support/ServiceRedirect.h"
#include "support/TemporaryHome.h"

namespace {

using namespace platform;

constexpr int kFrames = 12;
// A decoded demo frame: twice the area's points, as a clip made for a phone's screen.
constexpr QSize kClipSize(360, 304);

// Frames of four clips, each visibly its own.
const QList<QImage>& frames(int clip) {
  static const QList<QList<QImage>> all = [] {
    QList<QList<QImage>> clips;
    for (int c = 0; c < 4; ++c) {
      QList<QImage> list;
      for (int f = 0; f < kFrames; ++f) {
        QImage img(kClipSize, QImage::Format_RGB32);
        QPainter p(&img);
        QLinearGradient g(0, 0, kClipSize.width(), kClipSize.height());
        g.setColorAt(0, QColor::fromHsv((c * 90 + f * 5) % 360, 160, 230));
        g.setColorAt(1, QColor::fromHsv((c * 90 + 120) % 360, 200, 120));
        p.fillRect(img.rect(), g);
        p.setBrush(QColor::fromHsv((c * 47) % 360, 90, 250));
        p.setPen(Qt::NoPen);
        p.drawEllipse(QPoint(40 + f * 24, kClipSize.height() / 2), 40, 60);
        list << img;
      }
      clips << list;
    }
    return clips;
  }();
  return all[clip];
}

// The tool list in a shown phone window, its list from the local service, each card's
// demo "cached" at once.
struct ToolListScreen {
  explicit ToolListScreen(const QString& serviceUrl) : redirect(serviceUrl) {
    window = std::make_unique<Window>();
    screen = new AIVorlixViewController;
    window->setRootViewController(new ZTNavgationViewController(screen));
    window->makeKeyAndVisible();
    screen->view();
    QEventLoop wait;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
      if (screen->surpportList.size() + screen->disableList.size() >= 4) wait.quit();
    });
    poll.start(5);
    QTimer::singleShot(15000, &wait, &QEventLoop::quit);
    wait.exec();
    screen->tableView()->layoutIfNeeded();
    QCoreApplication::processEvents();
  }
  ServiceRedirect redirect;
  std::unique_ptr<Window> window;
  AIVorlixViewController* screen = nullptr;
};

QString serviceUrl;

int cardsPlaying = 0;

// For its lifetime the cards' players are fakes, which decode nothing and show only what
// they are handed, and each card's demo counts as cached at once (nothing downloads).
struct StillDemos {
  StillDemos() {
    VorlixCardCell::setDemoLoaderForTesting([](const QUrl& url, const QObject*, VideoCache::Completion completion) {
      completion(QUrl::fromLocalFile(VideoCache::shared().localPath(url)));
    });
  }
  ~StillDemos() { VorlixCardCell::setDemoLoaderForTesting({}); }
  ScopedFakeVideoPlayers players;
};

void BM_Floor(benchmark::State& state) {
  StillDemos stills;
  ToolListScreen list(serviceUrl);
  CollectionView* table = list.screen->tableView();
  // The cards' places as the list shows them.
  QList<QRectF> cards;
  QList<bool> trailingVideo;
  const QRectF shown(QPointF(0, 0), QSizeF(table->size()));
  for (int s = 0; s < 2; ++s)
    for (int i = 0; i < table->numberOfItemsInSection(s); ++i)
      if (auto a = table->layoutAttributesForItem({s, i}); a && a->frame.translated(-table->contentOffset()).intersects(shown)) {
        cards << a->frame.translated(-table->contentOffset());
        trailingVideo << (s == 0);
      }
  QImage target(table->size(), QImage::Format_ARGB32_Premultiplied);
  int frame = 0;
  floorratio::timed(state, floorratio::kFloor, 0, [&] {
    ++frame;
    target.fill(Qt::transparent);
    QPainter p(&target);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.setPen(Qt::NoPen);
    for (int c = 0; c < cards.size(); ++c) {
      const QRectF card = cards[c].adjusted(20, 15, -20, -15);
      QPainterPath bg;
      bg.addRoundedRect(card, 21, 21);
      p.fillPath(bg, Theme::toolCardBackground());
      const bool trailing = trailingVideo[c];
      const QRectF video(trailing ? card.right() - 180 : card.left(), card.top(), 180, 152);
      const unsigned corners = trailing ? (TopRight | BottomLeft | BottomRight) : (TopLeft | TopRight | BottomLeft);
      const QPainterPath area = roundedRectPath(video, 21, corners);
      p.fillPath(area, Theme::slotBackground());
      const QImage& f = frames(c % 4)[frame % kFrames];
      p.save();
      p.setClipPath(area);
      p.drawImage(aspectFillRect(f.size(), video), f);
      p.restore();
    }
  });
}

void BM_ToolList(benchmark::State& state) {
  StillDemos stills;
  ToolListScreen list(serviceUrl);
  CollectionView* table = list.screen->tableView();
  QList<FakeVideoPlayer*> playing;
  for (const auto& p : stills.players.players)
    if (p) playing << p.data();
  cardsPlaying = int(playing.size());
  QImage target(table->size(), QImage::Format_ARGB32_Premultiplied);
  int frame = 0;
  floorratio::timed(state, "tool list", 0, [&] {
    ++frame;
    for (int c = 0; c < playing.size(); ++c) playing[c]->showFrame(frames(c % 4)[frame % kFrames]);
    target.fill(Qt::transparent);
    table->render(&target);
  });
}

BENCHMARK(BM_Floor)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ToolList)->Unit(benchmark::kMicrosecond);

// The four demos played by the machine's players while the list scrolls down and back for
// `ms` milliseconds, a step every 16 ms.
struct Stretch {
  double longestGapMs = 0;
  double longestCpuMs = 0;
  int players = 0;
  int framesShown = 0;
};

Stretch scrollWhilePlaying(int ms) {
  ToolListScreen list(serviceUrl);
  CollectionView* table = list.screen->tableView();
  // Until every card plays (the first downloads of the demos).
  QEventLoop ready;
  QTimer poll;
  QList<VideoPlayer*> playing;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    playing.clear();
    for (CollectionViewCell* c : table->visibleCells())
      if (auto* card = dynamic_cast<VorlixCardCell*>(c); card && card->player && !card->player->currentFrame().isNull())
        playing << card->player.get();
    if (playing.size() >= 4) ready.quit();
  });
  poll.start(10);
  QTimer::singleShot(20000, &ready, &QEventLoop::quit);
  ready.exec();
  poll.stop();

  Stretch out;
  out.players = int(playing.size());
  int frames = 0;
  QList<QMetaObject::Connection> counted;
  for (VideoPlayer* p : playing) counted << QObject::connect(p, &VideoPlayer::frameChanged, [&] { ++frames; });

  MainThreadProbe probe;
  QTimer step;
  step.setInterval(16);
  bool down = true;
  QObject::connect(&step, &QTimer::timeout, [&] {
    const qreal max = table->maximumContentOffset().y(), min = table->minimumContentOffset().y();
    qreal y = table->contentOffset().y() + (down ? 12 : -12);
    if (y >= max) down = false;
    if (y <= min) down = true;
    table->setContentOffset(QPointF(0, std::clamp(y, min, max)));
  });
  step.start();
  QEventLoop run;
  QTimer::singleShot(ms, &run, &QEventLoop::quit);
  run.exec();
  step.stop();
  probe.stop();
  for (const auto& c : counted) QObject::disconnect(c);
  out.longestGapMs = probe.longestGapMs();
  out.longestCpuMs = probe.longestCpuMs();
  out.framesShown = frames;
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  TemporaryHome home;
  platform::selectMediaBackend();
  QApplication app(argc, argv);
  Theme::registerFonts();
  UtilsLogic::registerServiceAddresses();
  DeviceProfile profile;
  profile.pointSize = QSize(390, 844);
  DeviceProfile::setCurrentForTesting(profile);
  ServiceHarness service;
  if (!service.started) {
    std::fprintf(stderr, "the local service did not start\n");
    return 1;
  }
  serviceUrl = service.service.baseUrl();

  if (!floorratio::runBenchmarks(argc, argv)) return 1;
  floorratio::printRatio("tool list frame, four playing cards", "tool list", "floor", 2.0);
  std::printf("  cards with a player: %d\n", cardsPlaying);

  const Stretch s = scrollWhilePlaying(4000);
  std::printf("\nfour demos playing while the list scrolls for 4 s: %d players, %d frames shown\n", s.players,
              s.framesShown);
  std::printf("  main thread's longest stretch: %.2f ms (goal 50 ms: %s; its own CPU in one stretch at most %.2f ms)\n",
              s.longestGapMs, s.longestGapMs <= 50 ? "met" : "NOT met", s.longestCpuMs);
  return 0;
}
