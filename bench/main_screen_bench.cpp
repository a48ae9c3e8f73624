// The main screen as a user keeps it: the real application (pellora_tour, the program with a
// scripted user, see tour/main_screen_tour.cpp) against a local service this program starts,
// in a home of its own, on the same platform plugin as its floors (offscreen unless one is
// chosen: QT_QPA_PLATFORM=xcb with DISPLAY runs them in an X server). What each child uses
// is read from /proc at the moments it names. Floors, measured in the same run:
// - the bare window (pellora_bare_window, Qt Widgets alone), 5 s after its first paint:
//   resident memory and threads;
// - one player of ours alone in a bare window (pellora_bare_player), playing the main
//   screen's banner clip: its CPU over 20 s, and a 1 ms timer's longest gap meanwhile.
// Measured, with their goals:
// - the main screen after 60 s, and 5 s after visiting every tab, the chat, every category
//   and back: resident memory within 4x and 5x of the bare window's; at most 40 threads;
// - CPU at rest on the main screen, from 40 s to 60 s: within 1.5x of the lone player's;
// - tab switches, the AI Tools list pulled to refresh, and a second launch from its first
//   paint to the covers and banner shown: the longest gap of a 1 ms timer on the main
//   thread at most 50 ms, and the main thread's own CPU inside one gap at most 16 ms (the
//   floor's gap is given beside them: what the machine alone costs the timer).
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "localservice/LocalService.h"
#include "platform/ui/FirstPaint.h"
#include "support/ChildProgram.h"
#include "support/TemporaryHome.h"

namespace {

constexpr int kStartMs = 60'000;

struct Probe {
  double gapMs = 0, cpuMs = 0;
};

// The figures after the first word of a child's line.
std::vector<double> figures(const std::string& line) {
  std::istringstream in(line);
  std::string word;
  in >> word;
  std::vector<double> out;
  for (double v; in >> v;) out.push_back(v);
  return out;
}

// CPU used between two readings, as a share of one core.
struct CpuShare {
  double process = 0, mainThread = 0;
};
CpuShare cpuBetween(const ChildProgram::Usage& a, double aMs, const ChildProgram::Usage& b, double bMs) {
  const double seconds = (bMs - aMs) / 1000.0;
  if (seconds <= 0) return {};
  return {(b.cpuSeconds - a.cpuSeconds) / seconds, (b.mainThreadCpuSeconds - a.mainThreadCpuSeconds) / seconds};
}

struct Run {
  // Floors.
  double bareRssMb = 0;
  int bareThreads = 0;
  CpuShare playerCpu;
  Probe playerProbe;
  // The application.
  double rss60Mb = 0, rssVisitedMb = 0;
  int threads60 = 0, threadsVisited = 0;
  CpuShare restCpu;
  Probe rest, tabs, refresh, launchFromPaint, launchFromMain;
  double refreshSettledMs = 0, coversAfterMainMs = 0;
};

class Failure {
 public:
  explicit Failure(std::string why) : why_(std::move(why)) {}
  const std::string& why() const { return why_; }

 private:
  std::string why_;
};

ChildProgram::Line expect(ChildProgram& child, const std::string& what, int timeoutMs) {
  const auto line = child.waitForLine(what, timeoutMs, "failed");
  if (!line) throw Failure("no \"" + what + "\" in time");
  if (line->text.rfind("failed", 0) == 0) throw Failure(line->text);
  return *line;
}

ChildProgram::Usage usageOf(const ChildProgram& child) {
  const auto u = child.usage();
  if (!u) throw Failure("cannot read the child's /proc");
  return *u;
}

Probe probeOf(const std::string& line, size_t at = 0) {
  const std::vector<double> f = figures(line);
  if (f.size() < at + 2) throw Failure("a probe line without figures: " + line);
  return {f[at], f[at + 1]};
}

void measureBareWindow(Run& run, const std::vector<std::string>& env) {
  QTemporaryDir home(QDir::tempPath() + "/pellora-main-XXXXXX");
  ChildProgram child;
  std::vector<std::string> withPaint = env;
  withPaint.push_back(std::string(platform::kReportFirstPaintVariable) + "=1");
  if (!child.start(BARE_WINDOW_BINARY, {}, home.path(), withPaint)) throw Failure("cannot start the bare window");
  expect(child, platform::kFirstPaintLine, kStartMs);
  child.serve(5000);
  const ChildProgram::Usage u = usageOf(child);
  run.bareRssMb = u.rssMb;
  run.bareThreads = u.threads;
}

void measureBarePlayer(Run& run, const std::vector<std::string>& env) {
  QTemporaryDir home(QDir::tempPath() + "/pellora-main-XXXXXX");
  ChildProgram child;
  if (!child.start(BARE_PLAYER_BINARY, {"--settle-ms", "2000", "--rest-ms", "20000"}, home.path(), env))
    throw Failure("cannot start the bare player");
  const ChildProgram::Line begin = expect(child, "rest-begin", kStartMs);
  const ChildProgram::Usage before = usageOf(child);
  const ChildProgram::Line end = expect(child, "rest-end", 40'000);
  const ChildProgram::Usage after = usageOf(child);
  run.playerCpu = cpuBetween(before, begin.ms, after, end.ms);
  run.playerProbe = probeOf(end.text);
}

void measureApplication(Run& run, const std::vector<std::string>& env, const QString& serviceUrl) {
  QTemporaryDir home(QDir::tempPath() + "/pellora-main-XXXXXX");
  {
    // A user who has finished the guide.
    const QString settings = home.path() + "/config/Pellora/pellora";
    QDir().mkpath(settings);
    QFile f(settings + "/defaults.json");
    if (!f.open(QIODevice::WriteOnly)) throw Failure("cannot write the child's settings");
    f.write("{\"hasShowGuide\": true}");
  }
  std::vector<std::string> appEnv = env;
  appEnv.push_back("PELLORA_SERVICE_URL=" + serviceUrl.toStdString());
  // The launch's ads close a second after they show, as a user would close them.
  appEnv.push_back("PELLORA_AD_CLOSE_AFTER_MS=1000");
  {
    ChildProgram tour;
    if (!tour.start(TOUR_BINARY, {"--tour"}, home.path(), appEnv)) throw Failure("cannot start the tour");
    expect(tour, "main", kStartMs);
    const ChildProgram::Line begin = expect(tour, "rest-begin", 60'000);
    const ChildProgram::Usage before = usageOf(tour);
    const ChildProgram::Line end = expect(tour, "rest-end", 40'000);
    const ChildProgram::Usage after = usageOf(tour);
    run.restCpu = cpuBetween(before, begin.ms, after, end.ms);
    run.rest = probeOf(end.text);
    run.rss60Mb = after.rssMb;
    run.threads60 = after.threads;
    run.tabs = probeOf(expect(tour, "tabs", 60'000).text);
    const ChildProgram::Line refresh = expect(tour, "refresh", 90'000);
    run.refresh = probeOf(refresh.text);
    run.refreshSettledMs = figures(refresh.text).at(2);
    expect(tour, "visited", 300'000);
    const ChildProgram::Usage visited = usageOf(tour);
    run.rssVisitedMb = visited.rssMb;
    run.threadsVisited = visited.threads;
    expect(tour, "done", 10'000);
  }
  // The second launch, in the home the first left: catalogue, covers and demos cached.
  ChildProgram again;
  if (!again.start(TOUR_BINARY, {"--second-launch"}, home.path(), appEnv))
    throw Failure("cannot start the second launch");
  const ChildProgram::Line main = expect(again, "main", kStartMs);
  const ChildProgram::Line covers = expect(again, "covers", kStartMs);
  run.launchFromPaint = probeOf(covers.text, 0);
  run.launchFromMain = probeOf(covers.text, 2);
  run.coversAfterMainMs = covers.ms - main.ms;
  expect(again, "done", 10'000);
}

const char* verdict(bool met) { return met ? "met" : "NOT met"; }

void report(benchmark::State& state, const Run& r) {
  const double x60 = r.rss60Mb / r.bareRssMb, xVisited = r.rssVisitedMb / r.bareRssMb;
  std::printf("\nmain screen after 60 s: %.1f MB vs bare window %.1f MB = %.2fx (goal 4.0x: %s); %d threads (bare "
              "window %d; goal 40: %s)\n",
              r.rss60Mb, r.bareRssMb, x60, verdict(x60 <= 4.0), r.threads60, r.bareThreads,
              verdict(r.threads60 <= 40));
  std::printf("after every tab, the chat, every category and back: %.1f MB = %.2fx (goal 5.0x: %s); %d threads "
              "(goal 40: %s)\n",
              r.rssVisitedMb, xVisited, verdict(xVisited <= 5.0), r.threadsVisited, verdict(r.threadsVisited <= 40));
  const double xCpu = r.restCpu.process / r.playerCpu.process;
  std::printf("CPU at rest on the main screen, 20 s: %.1f%% of a core (main thread %.1f%%) vs one player alone "
              "%.1f%% (main thread %.1f%%) = %.2fx (goal 1.5x: %s)\n",
              100 * r.restCpu.process, 100 * r.restCpu.mainThread, 100 * r.playerCpu.process,
              100 * r.playerCpu.mainThread, xCpu, verdict(xCpu <= 1.5));
  const auto probeLine = [&](const char* what, const Probe& p) {
    std::printf("%s: longest main-thread gap %.1f ms (goal 50 ms: %s; %.1fx the floor's %.1f ms), main-thread CPU "
                "in one gap %.1f ms (goal 16 ms: %s)\n",
                what, p.gapMs, verdict(p.gapMs <= 50), p.gapMs / r.playerProbe.gapMs, r.playerProbe.gapMs, p.cpuMs,
                verdict(p.cpuMs <= 16));
  };
  probeLine("at rest on the main screen", r.rest);
  probeLine("tab switches", r.tabs);
  probeLine("AI Tools pulled to refresh", r.refresh);
  std::printf("  (the list settled %.0f ms after the pull began)\n", r.refreshSettledMs);
  probeLine("second launch, first paint to covers shown", r.launchFromPaint);
  probeLine("  of which from the main screen shown", r.launchFromMain);
  std::printf("  (covers and banner shown %.0f ms after the main screen)\n", r.coversAfterMainMs);

  state.counters["bare_MB"] = r.bareRssMb;
  state.counters["rss60_MB"] = r.rss60Mb;
  state.counters["rss60_x_floor"] = x60;
  state.counters["visited_MB"] = r.rssVisitedMb;
  state.counters["visited_x_floor"] = xVisited;
  state.counters["threads60"] = r.threads60;
  state.counters["threads_visited"] = r.threadsVisited;
  state.counters["rest_cpu_x_floor"] = xCpu;
  state.counters["tabs_gap_ms"] = r.tabs.gapMs;
  state.counters["refresh_gap_ms"] = r.refresh.gapMs;
  state.counters["launch_gap_ms"] = r.launchFromPaint.gapMs;
}

void BM_MainScreen(benchmark::State& state) {
  localservice::LocalService service(localservice::withBuiltInKeys({}));
  if (!service.start()) {
    state.SkipWithError("the local service did not start");
    return;
  }
  QTemporaryDir shared(QDir::tempPath() + "/pellora-main-registry-XXXXXX");
  // The media plugin registry is kept between the children, as on a user's machine.
  const std::vector<std::string> env{"GST_REGISTRY=" + shared.filePath("gst-registry.bin").toStdString()};
  Run run;
  for (auto _ : state) {
    try {
      measureBareWindow(run, env);
      measureBarePlayer(run, env);
      measureApplication(run, env, service.baseUrl());
    } catch (const Failure& f) {
      std::fprintf(stderr, "main screen: %s\n", f.why().c_str());
      state.SkipWithError(f.why().c_str());
      return;
    }
  }
  report(state, run);
}
BENCHMARK(BM_MainScreen)->Iterations(1)->Unit(benchmark::kSecond);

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
