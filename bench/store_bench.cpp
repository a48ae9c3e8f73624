// Loading a 10,000-record history store with a fresh manager, measured against a floor taken
// in the same run: reading that file and parsing it with QJsonDocument::fromJson, the least
// work any load must do. The "x_floor" counter and the summary at the end give the ratio; the
// goal is the load within 1.5x of the floor. One save of the same store is timed too.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QUuid>

#include <cstdio>

#include "Common/Utils/ImageHistoryManager.h"
#include "Common/Utils/StoreFile.h"
#include "support/FloorRatio.h"
#include "support/TemporaryHome.h"

namespace {

constexpr int kRecords = 10'000;

// A history as the application writes it: every third record with a template picture,
// optional fields present or not.
const QString& storeFolder() {
  static QTemporaryDir dir;
  static const QString folder = [] {
    const QString path = dir.path() + "/history";
    QDir().mkpath(path);
    QList<std::shared_ptr<ImageHistory>> records;
    for (int n = 0; n < kRecords; ++n) {
      const auto text = [n](const char* prefix, int every) -> std::optional<QString> {
        if (n % every) return std::nullopt;
        return QString::fromLatin1(prefix) + QString::number(n);
      };
      records.append(std::make_shared<ImageHistory>(
          700'000'000.0 + n * 61.7, QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(),
          n % 4 ? std::optional<qint64>(n * 31) : std::nullopt,
          n % 3 ? std::nullopt : std::optional<QString>(QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper()),
          sizeTypeFromRawValue(n % 5), text("https://cdn.pellora.example/covers/", 2),
          text("https://cdn.pellora.example/templates/", 2), false, text("category-", 3), ResultType(n % 3),
          text("https://cdn.pellora.example/results/", 7)));
    }
    QString error;
    if (!StoreFile(path + "/db.json").writeList(records, &error)) std::fprintf(stderr, "%s\n", qPrintable(error));
    return path;
  }();
  return folder;
}

void BM_Floor(benchmark::State& state) {
  const QString file = storeFolder() + "/db.json";
  floorratio::timed(state, floorratio::kFloor, 0, [&] {
    QFile f(file);
    f.open(QIODevice::ReadOnly);
    const QJsonDocument doc = QJsonDocument::fromJson(f.readAll());
    benchmark::DoNotOptimize(doc.object().size());
  });
}

void BM_Load(benchmark::State& state) {
  const QString folder = storeFolder();
  qsizetype loaded = 0;
  floorratio::timed(state, "load", 0, [&] {
    ImageHistoryManager history(folder);
    loaded = history.list.size();
    benchmark::DoNotOptimize(loaded);
  });
  if (loaded != kRecords) state.SkipWithError("the store did not load whole");
}

void BM_Save(benchmark::State& state) {
  ImageHistoryManager history(storeFolder());
  floorratio::timed(state, "save", 0, [&] { history.saveStore(); });
}

BENCHMARK(BM_Floor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Load)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Save)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  TemporaryHome home;
  QCoreApplication app(argc, argv);
  if (!floorratio::runBenchmarks(argc, argv)) return 1;
  floorratio::printRatio("Loading 10,000 records (a fresh manager)", "load", "reading the file and fromJson", 1.5);
  if (const auto save = floorratio::seconds("save")) std::printf("One save of 10,000 records: %.2f ms\n", *save * 1e3);
  return 0;
}
