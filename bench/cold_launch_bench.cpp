// Cold launch of the real application to the first paint that shows its first screen's
// content, against a bare Qt Widgets window program measured in the same run (the floor).
// Both are child processes, run alternately, each in a fresh home, on the same platform
// plugin, pointed at a local service this program starts; the media plugin registry is kept
// between runs, as on a user's machine. Wall time runs from the spawn to the "content-paint"
// line the child prints (see platform/ui/FirstPaint.h: for the application, the paint after
// which the launch picture and logo, or the welcome clip's picture, have been drawn; for the
// bare window, its first paint); the first paint of any kind is given beside it. The child
// then runs on for 2 s, doing what the launch held back, and is killed: peak memory is its
// maximum resident size up to then, as reported by wait4.
//
// Two launches are measured: the first launch (the first-run guide, with its videos) and
// a later one (the splash screen, "hasShowGuide" already stored).

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "localservice/LocalService.h"
#include "platform/ui/FirstPaint.h"
#include "support/ChildProgram.h"
#include "support/TemporaryHome.h"

namespace {

constexpr int kRuns = 10;
constexpr int kChildTimeoutMs = 30'000;
// How long a child runs on after its content paint before its peak memory is taken.
constexpr int kRunOnMs = 2000;

struct Launch {
  double firstPaintMs = 0;
  double contentMs = 0;
  double peakMb = 0;
};

enum class Program { Floor, Splash, Guide };

const char* programName(Program p) {
  switch (p) {
    case Program::Floor: return "floor";
    case Program::Splash: return "splash";
    case Program::Guide: return "guide";
  }
  return "";
}

// Runs one child to its content paint and on for kRunOnMs, serving the local service
// meanwhile, then kills it.
std::optional<Launch> launchOnce(Program program, const QString& registry, const QString& serviceUrl) {
  QTemporaryDir home(QDir::tempPath() + "/pellora-launch-XXXXXX");
  if (!home.isValid()) return std::nullopt;
  if (program == Program::Splash) {
    // A user who has finished the guide.
    const QString settings = home.path() + "/config/Pellora/pellora";
    QDir().mkpath(settings);
    QFile f(settings + "/defaults.json");
    if (!f.open(QIODevice::WriteOnly)) return std::nullopt;
    f.write("{\"hasShowGuide\": true}");
  }
  ChildProgram child;
  if (!child.start(program == Program::Floor ? BARE_WINDOW_BINARY : PELLORA_BINARY, {}, home.path(),
                   {"GST_REGISTRY=" + registry.toStdString(), "PELLORA_SERVICE_URL=" + serviceUrl.toStdString(),
                    std::string(platform::kReportFirstPaintVariable) + "=1"}))
    return std::nullopt;
  const auto first = child.waitForLine(platform::kFirstPaintLine, kChildTimeoutMs);
  const auto content = first ? child.waitForLine(platform::kContentPaintLine, kChildTimeoutMs) : std::nullopt;
  if (content) child.serve(kRunOnMs);
  // A child that ended by itself before its time did not show what is measured.
  const bool ran = child.running();
  const double peakMb = child.kill();
  if (!content || !ran) {
    std::fprintf(stderr, "%s: %s\n", programName(program),
                 !first ? "no first paint" : !content ? "no content paint" : "ended before it was measured");
    return std::nullopt;
  }
  return Launch{first->ms, content->ms, peakMb};
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

void BM_ColdLaunch(benchmark::State& state) {
  localservice::LocalService service(localservice::withBuiltInKeys({}));
  if (!service.start()) {
    state.SkipWithError("the local service did not start");
    return;
  }
  QTemporaryDir shared(QDir::tempPath() + "/pellora-launch-registry-XXXXXX");
  const QString registry = shared.filePath("gst-registry.bin");
  const Program order[] = {Program::Floor, Program::Splash, Program::Guide};
  std::vector<double> first[3], content[3], peak[3];
  for (auto _ : state) {
    // One unmeasured launch of each first: the media registry is written once, as at the
    // first start after installation.
    for (Program p : order)
      if (!launchOnce(p, registry, service.baseUrl())) {
        state.SkipWithError("a warm-up launch failed");
        return;
      }
    for (int run = 0; run < kRuns; ++run)
      for (Program p : order) {
        const auto launch = launchOnce(p, registry, service.baseUrl());
        if (!launch) {
          state.SkipWithError("a launch failed");
          return;
        }
        first[int(p)].push_back(launch->firstPaintMs);
        content[int(p)].push_back(launch->contentMs);
        peak[int(p)].push_back(launch->peakMb);
      }
  }
  const double floorMs = median(content[0]), floorMb = median(peak[0]);
  for (Program p : {Program::Splash, Program::Guide}) {
    const double ms = median(content[int(p)]), mb = median(peak[int(p)]), firstMs = median(first[int(p)]);
    const std::string name = programName(p);
    state.counters[name + "_ms"] = ms;
    state.counters[name + "_first_paint_ms"] = firstMs;
    state.counters[name + "_MB"] = mb;
    state.counters[name + "_time_x_floor"] = ms / floorMs;
    state.counters[name + "_mem_x_floor"] = mb / floorMb;
    std::printf("\n%s launch, content paint: %.1f ms vs floor %.1f ms = %.2fx (goal 1.5x: %s); first paint %.1f ms "
                "(%.2fx)\n  peak memory to 2 s after: %.1f MB vs floor %.1f MB = %.2fx (goal 3.0x: %s)",
                name.c_str(), ms, floorMs, ms / floorMs, ms / floorMs <= 1.5 ? "met" : "NOT met", firstMs,
                firstMs / floorMs, mb, floorMb, mb / floorMb, mb / floorMb <= 3.0 ? "met" : "NOT met");
  }
  std::printf("\n");
  state.counters["floor_ms"] = floorMs;
  state.counters["floor_MB"] = floorMb;
}
BENCHMARK(BM_ColdLaunch)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  TemporaryHome home;  // this program's own settings; also the offscreen platform, inherited
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
