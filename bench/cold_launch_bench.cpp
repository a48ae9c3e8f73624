// Cold launch of the real application to the first paint of its window, against a bare
// Qt Widgets window program measured in the same run (the floor). Both are child processes,
// run alternately, each in a fresh home, on the same platform plugin, pointed at a local
// service this program starts; the media plugin registry is kept between runs, as on a
// user's machine. Wall time runs from the spawn to the "first-paint" line the child prints;
// peak memory is the child's maximum resident size reported by wait4.
//
// Two launches are measured: the first launch (the first-run guide, with its videos) and
// a later one (the splash screen, "hasShowGuide" already stored).

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "localservice/LocalService.h"
#include "platform/ui/FirstPaint.h"
#include "support/TemporaryHome.h"

extern char** environ;

namespace {

constexpr int kRuns = 10;
constexpr int kChildTimeoutMs = 60'000;

struct Launch {
  double wallMs = 0;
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

// The environment of one child: ours, with a fresh home and the measurement switch.
std::vector<std::string> childEnvironment(const QString& home, const QString& registry, const QString& serviceUrl) {
  std::vector<std::string> env;
  auto replaced = [](const std::string& entry) {
    for (const char* name : {"HOME=", "XDG_CACHE_HOME=", "XDG_DATA_HOME=", "XDG_CONFIG_HOME=", "GST_REGISTRY=",
                             "PELLORA_SERVICE_URL=", "PELLORA_EXIT_AT_FIRST_PAINT="})
      if (entry.rfind(name, 0) == 0) return true;
    return false;
  };
  for (char** e = environ; *e; ++e)
    if (!replaced(*e)) env.emplace_back(*e);
  env.push_back("HOME=" + home.toStdString());
  env.push_back("XDG_CACHE_HOME=" + (home + "/cache").toStdString());
  env.push_back("XDG_DATA_HOME=" + (home + "/data").toStdString());
  env.push_back("XDG_CONFIG_HOME=" + (home + "/config").toStdString());
  env.push_back("GST_REGISTRY=" + registry.toStdString());
  env.push_back("PELLORA_SERVICE_URL=" + serviceUrl.toStdString());
  env.push_back(std::string(platform::kExitAtFirstPaintVariable) + "=1");
  return env;
}

// Runs one child to its first paint and its exit, serving the local service meanwhile.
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
  const std::string binary = program == Program::Floor ? BARE_WINDOW_BINARY : PELLORA_BINARY;
  std::vector<std::string> env = childEnvironment(home.path(), registry, serviceUrl);
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string arg0 = binary;
  char* argv[] = {arg0.data(), nullptr};

  int pipeFds[2];
  if (pipe2(pipeFds, O_CLOEXEC) != 0) return std::nullopt;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  using Clock = std::chrono::steady_clock;
  const auto start = Clock::now();
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, binary.c_str(), &actions, nullptr, argv, envp.data());
  posix_spawn_file_actions_destroy(&actions);
  close(pipeFds[1]);
  if (spawned != 0) {
    close(pipeFds[0]);
    std::fprintf(stderr, "cannot start %s: %s\n", binary.c_str(), std::strerror(spawned));
    return std::nullopt;
  }

  std::optional<double> paintMs;
  std::string out;
  bool open = true;
  int status = 0;
  rusage usage{};
  bool exited = false;
  while (!exited) {
    if (open) {
      pollfd p{pipeFds[0], POLLIN, 0};
      if (poll(&p, 1, 2) > 0) {
        char buf[256];
        const ssize_t n = read(pipeFds[0], buf, sizeof buf);
        if (n <= 0) {
          open = false;
        } else {
          out.append(buf, size_t(n));
          if (!paintMs && out.find(platform::kFirstPaintLine) != std::string::npos)
            paintMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        }
      }
    } else {
      usleep(2000);
    }
    // The local service answers from this thread's event loop.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    const pid_t done = wait4(pid, &status, WNOHANG, &usage);
    if (done == pid) exited = true;
    if (!exited && std::chrono::duration<double, std::milli>(Clock::now() - start).count() > kChildTimeoutMs) {
      kill(pid, SIGKILL);
      wait4(pid, &status, 0, &usage);
      exited = true;
      paintMs.reset();
    }
  }
  close(pipeFds[0]);
  if (!paintMs) {
    std::fprintf(stderr, "%s: no first paint\n", programName(program));
    return std::nullopt;
  }
  return Launch{*paintMs, double(usage.ru_maxrss) / 1024.0};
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
  std::vector<double> wall[3], peak[3];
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
        wall[int(p)].push_back(launch->wallMs);
        peak[int(p)].push_back(launch->peakMb);
      }
  }
  const double floorMs = median(wall[0]), floorMb = median(peak[0]);
  for (Program p : {Program::Splash, Program::Guide}) {
    const double ms = median(wall[int(p)]), mb = median(peak[int(p)]);
    const std::string name = programName(p);
    state.counters[name + "_ms"] = ms;
    state.counters[name + "_MB"] = mb;
    state.counters[name + "_time_x_floor"] = ms / floorMs;
    state.counters[name + "_mem_x_floor"] = mb / floorMb;
    std::printf("\n%s launch: %.1f ms vs floor %.1f ms = %.2fx (goal 1.5x: %s); peak %.1f MB vs floor %.1f MB = "
                "%.2fx (goal 2.0x: %s)",
                name.c_str(), ms, floorMs, ms / floorMs, ms / floorMs <= 1.5 ? "met" : "NOT met", mb, floorMb,
                mb / floorMb, mb / floorMb <= 2.0 ? "met" : "NOT met");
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
