// The history screen over 1,000 records of 1024x1024 pictures. "first paint": from a fresh
// store (the index read from disk, nothing in memory: neither the store's pictures nor the
// pages' thumbnails), the screen opens in a 390x844 window and runs until every visible cell
// of its first page shows its thumbnail, then paints.
// Floor, in the same run: loading the store alone; beside it "screenful": reading and
// decoding, one after the other, the pictures of the cells the first paint shows. Goal: the
// first paint within 1.5x of floor + screenful. Then, on the real clock, the main thread's
// longest busy stretch while the page scrolls from top to bottom a third of the screen a
// frame (goal: under 16 ms), beside the most CPU the main thread used in one stretch.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <memory>

#include "Common/Controller/ZTNavgationViewController.h"
#include "Common/Utils/ImageHistoryManager.h"
#include "Common/Utils/ReferenceDate.h"
#include "Common/View/Theme.h"
#include "Module/History/HistoryPhotosViewController.h"
#include "Module/History/HistoryViewController.h"
#include "Module/History/View/HistoryPhotoCell.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Window.h"
#include "support/FloorRatio.h"
#include "support/MainThreadProbe.h"
#include "support/TemporaryHome.h"

namespace {

constexpr int kRecords = 1000;
constexpr int kSide = 1024;
constexpr int kVariants = 8;

TemporaryHome* home = nullptr;
QString folder;
int screenful = 0;  // cells the first paint shows

// A picture with some detail, so its PNG costs what a result's does to decode.
QImage picture(int variant) {
  QImage img(kSide, kSide, QImage::Format_RGB32);
  QPainter p(&img);
  QLinearGradient g(0, 0, kSide, kSide);
  g.setColorAt(0, QColor::fromHsv(variant * 40, 180, 220));
  g.setColorAt(1, QColor::fromHsv((variant * 40 + 150) % 360, 200, 90));
  p.fillRect(img.rect(), g);
  p.setPen(Qt::NoPen);
  for (int i = 0; i < 60; ++i) {
    p.setBrush(QColor::fromHsv((variant * 53 + i * 17) % 360, 120, 240, 160));
    p.drawEllipse(QPointF((i * 97) % kSide, (i * 61 + variant * 31) % kSide), 30 + i % 50, 20 + i % 70);
  }
  return img;
}

// The history folder: 1,000 records over 250 days, their pictures as 1024x1024 PNGs.
void makeHistory() {
  folder = home->filePath("history");
  ImageHistoryManager store(folder);
  QList<QByteArray> pngs;
  for (int v = 0; v < kVariants; ++v) {
    QFile f(home->filePath(QString("v%1.png").arg(v)));
    picture(v).save(f.fileName(), "PNG");
    f.open(QIODevice::ReadOnly);
    pngs << f.readAll();
  }
  const double start = ReferenceDate::now() - 250 * 86400.0;
  for (int i = 0; i < kRecords; ++i) {
    const QString name = QString("B%1").arg(i, 5, 10, QLatin1Char('0'));
    QFile f(store.picturePath(name));
    f.open(QIODevice::WriteOnly);
    f.write(pngs[i % kVariants]);
    store.list.append(std::make_shared<ImageHistory>(start + (i / 4) * 86400.0 + (i % 4) * 3600.0, name, std::nullopt,
                                                     std::nullopt, std::nullopt, std::nullopt, std::nullopt, false,
                                                     std::nullopt, ResultType(i % 3), std::nullopt));
  }
  store.saveStore();
}

struct Opened {
  std::unique_ptr<ImageHistoryManager> store;
  std::unique_ptr<platform::Window> window;
  HistoryPhotosViewController* screen = nullptr;

  HistoryViewController* page() const { return screen->viewControllers().first(); }
  QList<HistoryPhotoCell*> visibleCells() const {
    QList<HistoryPhotoCell*> out;
    for (auto* c : page()->collectionView()->visibleCells())
      if (auto* cell = dynamic_cast<HistoryPhotoCell*>(c)) out << cell;
    return out;
  }
  bool allShown() const {
    const QList<HistoryPhotoCell*> cells = visibleCells();
    if (cells.isEmpty()) return false;
    for (HistoryPhotoCell* c : cells)
      if (c->thumbnailImageView()->image().isNull()) return false;
    return true;
  }
};

// A fresh store and the screen on top of a window, with empty memory caches, run until every
// visible cell shows its picture, then painted once.
std::unique_ptr<Opened> openFresh(QImage& target) {
  HistoryViewController::dropThumbnailsForTesting();
  auto o = std::make_unique<Opened>();
  o->store = std::make_unique<ImageHistoryManager>(folder);
  ImageHistoryManager::setSharedForTesting(o->store.get());
  o->window = std::make_unique<platform::Window>();
  auto* root = new platform::ViewController;
  auto* nav = new ZTNavgationViewController(root);
  o->window->setRootViewController(nav);
  o->window->makeKeyAndVisible();
  o->screen = new HistoryPhotosViewController;
  nav->pushViewController(o->screen, false);
  o->screen->view();
  while (!o->allShown()) QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
  o->window->render(&target);
  return o;
}

void close(std::unique_ptr<Opened>& o) {
  o->window.reset();
  QCoreApplication::processEvents();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  ImageHistoryManager::setSharedForTesting(nullptr);
  o.reset();
}

void BM_Floor(benchmark::State& state) {
  floorratio::timed(state, floorratio::kFloor, 0, [] {
    ImageHistoryManager store(folder);
    benchmark::DoNotOptimize(store.list.size());
  });
}

void BM_Screenful(benchmark::State& state) {
  // Which pictures the first paint shows: the newest `screenful` records.
  QImage target(390, 844, QImage::Format_ARGB32_Premultiplied);
  auto o = openFresh(target);
  QStringList paths;
  for (HistoryPhotoCell* c : o->visibleCells()) paths << o->store->picturePath(*c->representedAssetIdentifier);
  screenful = int(paths.size());
  close(o);
  floorratio::timed(state, "screenful", 0, [&] {
    for (const QString& p : paths) {
      QImage img(p);
      benchmark::DoNotOptimize(img.bits());
    }
  });
}

void BM_FirstPaint(benchmark::State& state) {
  QImage target(390, 844, QImage::Format_ARGB32_Premultiplied);
  // Opening only: closing the screen between two runs is not counted.
  using Clock = std::chrono::steady_clock;
  Clock::duration opening{};
  std::int64_t runs = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    auto o = openFresh(target);
    opening += Clock::now() - start;
    ++runs;
    state.PauseTiming();
    close(o);
    state.ResumeTiming();
  }
  floorratio::record(state, "first paint", 0, std::chrono::duration<double>(opening).count() / double(runs));
}

double longestGap = 0, longestCpu = 0;
int steps = 0;

void BM_Scroll(benchmark::State& state) {
  QImage target(390, 844, QImage::Format_ARGB32_Premultiplied);
  for (auto _ : state) {
    state.PauseTiming();
    auto o = openFresh(target);
    state.ResumeTiming();
    platform::CollectionView* grid = o->page()->collectionView();
    const qreal end = grid->maximumContentOffset().y();
    MainThreadProbe probe;
    QTimer frame;
    frame.setTimerType(Qt::PreciseTimer);
    frame.setInterval(16);
    qreal y = 0;
    steps = 0;
    QObject::connect(&frame, &QTimer::timeout, [&] {
      y = std::min(end, y + grid->height() / 3.0);
      grid->setContentOffset(QPointF(0, y));
      grid->layoutIfNeeded();
      o->window->repaint();
      ++steps;
    });
    frame.start();
    while (y < end) QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
    frame.stop();
    probe.stop();
    longestGap = std::max(longestGap, probe.longestGapMs());
    longestCpu = std::max(longestCpu, probe.longestCpuMs());
    state.PauseTiming();
    close(o);
    state.ResumeTiming();
  }
}

BENCHMARK(BM_Floor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Screenful)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstPaint)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Scroll)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  TemporaryHome tempHome;
  home = &tempHome;
  QApplication app(argc, argv);
  Theme::registerFonts();
  platform::DeviceProfile profile;
  profile.pointSize = QSize(390, 844);
  profile.scale = 3.0;
  platform::DeviceProfile::setCurrentForTesting(profile);
  makeHistory();
  if (!floorratio::runBenchmarks(argc, argv)) return 1;
  const auto floor = floorratio::seconds(floorratio::kFloor), shown = floorratio::seconds("screenful"),
             first = floorratio::seconds("first paint");
  if (floor && shown && first) {
    const double goal = 1.5 * (*floor + *shown);
    std::printf("\nfirst paint: %.1f ms vs 1.5 x (store %.1f ms + screenful of %d pictures %.1f ms) = %.1f ms: "
                "%.2fx of floor+screenful (goal 1.5x: %s)\n",
                *first * 1e3, *floor * 1e3, screenful, *shown * 1e3, goal * 1e3, *first / (*floor + *shown),
                *first <= goal ? "met" : "NOT met");
  }
  if (steps > 0)
    std::printf("scroll, %d steps of a third of the screen: longest main-thread stretch %.1f ms (goal 16 ms: %s), "
                "most main-thread CPU in one stretch %.1f ms\n",
                steps, longestGap, longestGap < 16 ? "met" : "NOT met", longestCpu);
  return 0;
}
