// The picture loader's cache hits, each against a floor measured in the same run.
//
// Disk: a 1080x1440 JPEG already in the disk cache, asked for by a loader whose memory is
// empty (a fresh loader each round), from the call to the completion on the main queue.
// The floor reads and decodes the same file on the calling thread; the two take turns.
// Goal: within 1.3x.
//
// Memory: a picture in the memory cache, from the call to the completion on the main
// queue. The floor is one main-queue post delivered. Goal: within 2x. Every hit enters the
// picture in the memory cache's order list again, and the cache drops a picture when its
// oldest entry goes, so the picture is put back in memory (untimed) every 40 hits; both
// cases time each call on its own.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QBuffer>
#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QPainter>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "Common/Utils/UtilsImageLoader.h"
#include "platform/foundation/Dispatch.h"
#include "support/CameraPhoto.h"
#include "support/FloorRatio.h"
#include "support/TemporaryHome.h"

namespace {

TemporaryHome* g_home = nullptr;
const QString kUrl = QStringLiteral("https://i4.pellora.example/pictures/result/bench.jpg");

QString cacheDir() { return g_home->filePath("img_cache"); }

// A camera-like photo at the size of a finished picture, as the service sends it.
void writeCachedPicture() {
  const QImage photo = cameraPhoto(11).scaled(1080, 1440, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  photo.save(&buffer, "JPEG", 90);
  UtilsImageLoader loader(cacheDir());
  loader.saveToDisk(bytes, kUrl);
}

QImage loadAndWait(UtilsImageLoader& loader) {
  QImage result;
  QEventLoop loop;
  loader.loadImage(kUrl, nullptr, [&](const QImage& image, const std::optional<platform::UrlError>&) {
    result = image;
    loop.quit();
  });
  loop.exec();
  return result;
}

// The floor and the hit take turns within each iteration (in alternating order), so a
// machine whose load changes during the run weighs on both alike. Each is timed alone.
void BM_DiskHit(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  const QString path = UtilsImageLoader(cacheDir()).diskPath(kUrl);
  const auto floor = [&] {
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return QImage::fromData(file.readAll()).width();
  };
  const auto hit = [&] {
    UtilsImageLoader loader(cacheDir());  // nothing in memory
    return loadAndWait(loader).width();
  };
  Clock::duration floorTotal{}, hitTotal{};
  std::int64_t n = 0;
  for (auto _ : state) {
    for (int turn = 0; turn < 2; ++turn) {
      const bool floorTurn = (turn == 0) == (n % 2 == 0);
      const auto start = Clock::now();
      const int width = floorTurn ? floor() : hit();
      (floorTurn ? floorTotal : hitTotal) += Clock::now() - start;
      if (width != 1080) std::abort();
    }
    ++n;
  }
  floorratio::timings()[{floorratio::kFloor, 0}] = std::chrono::duration<double>(floorTotal).count() / double(n);
  floorratio::timings()[{"disk hit", 0}] = std::chrono::duration<double>(hitTotal).count() / double(n);
  state.counters["floor_ms"] = floorratio::seconds(floorratio::kFloor, 0).value() * 1e3;
  state.counters["hit_ms"] = floorratio::seconds("disk hit", 0).value() * 1e3;
  state.counters["x_floor"] = floorratio::ratio("disk hit", 0).value();
}

// A bare trip to the global queue and back to the main queue, waited for the same way: what
// this machine's load costs the disk hit's two hops, for reading its figure.
void BM_RoundTrip(benchmark::State& state) {
  floorratio::timed(state, "round trip", 2, [] {
    QEventLoop loop;
    platform::Dispatch::global([&loop] { platform::Dispatch::main([&loop] { loop.quit(); }); });
    loop.exec();
  });
}

// Times each call of `work` alone; `prepare` runs untimed before each.
template <class Prepare, class Work>
void timedEach(benchmark::State& state, const std::string& name, std::int64_t group, Prepare&& prepare, Work&& work) {
  using Clock = std::chrono::steady_clock;
  Clock::duration total{};
  std::int64_t n = 0;
  for (auto _ : state) {
    prepare(n);
    const auto start = Clock::now();
    work();
    const auto elapsed = Clock::now() - start;
    state.SetIterationTime(std::chrono::duration<double>(elapsed).count());
    total += elapsed;
    ++n;
  }
  floorratio::timings()[{name, group}] = std::chrono::duration<double>(total).count() / double(n);
  if (name != floorratio::kFloor)
    if (const auto r = floorratio::ratio(name, group)) state.counters["x_floor"] = *r;
}

void BM_MemoryFloor(benchmark::State& state) {
  timedEach(
      state, floorratio::kFloor, 1, [](std::int64_t) {},
      [] {
        bool delivered = false;
        platform::Dispatch::main([&] { delivered = true; });
        while (!delivered) QCoreApplication::sendPostedEvents();
      });
}

void BM_MemoryHit(benchmark::State& state) {
  std::unique_ptr<UtilsImageLoader> loader;
  timedEach(
      state, "memory hit", 1,
      [&](std::int64_t n) {
        if (n % 40 != 0) return;
        loader = std::make_unique<UtilsImageLoader>(cacheDir());
        loadAndWait(*loader);  // from disk into memory
      },
      [&] {
        bool delivered = false;
        bool hit = false;
        loader->loadImage(kUrl, nullptr, [&](const QImage& image, const std::optional<platform::UrlError>&) {
          delivered = true;
          hit = !image.isNull();
        });
        while (!delivered) QCoreApplication::sendPostedEvents();
        if (!hit) std::abort();
      });
}

BENCHMARK(BM_DiskHit)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_RoundTrip)->Unit(benchmark::kMicrosecond)->UseRealTime()->MinTime(0.5);
BENCHMARK(BM_MemoryFloor)->Unit(benchmark::kMicrosecond)->UseManualTime()->MinTime(0.5);
BENCHMARK(BM_MemoryHit)->Unit(benchmark::kMicrosecond)->UseManualTime()->MinTime(0.5);

}  // namespace

int main(int argc, char** argv) {
  TemporaryHome home;
  g_home = &home;
  QApplication app(argc, argv);
  writeCachedPicture();
  if (!floorratio::runBenchmarks(argc, argv)) return 1;
  floorratio::printRatio("disk hit of a 1080x1440 JPEG", "disk hit", "reading and decoding the file", 1.3, 0);
  floorratio::printRatio("memory hit", "memory hit", "one main-queue post delivered", 2.0, 1);
  if (const auto trip = floorratio::seconds("round trip", 2))
    std::printf("a bare global-queue and main-queue round trip meanwhile: %.3f ms\n", *trip * 1e3);
  return 0;
}
