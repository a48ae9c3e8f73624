// Times the cases of one benchmark program and reports each as a ratio against the "floor"
// case of its group (for example one body size), measured earlier in the same run, so the
// figures compare work on the same machine under the same load.
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>

namespace floorratio {

inline constexpr const char* kFloor = "floor";

// Seconds per iteration of each case measured so far, by case name and group.
inline std::map<std::pair<std::string, std::int64_t>, double>& timings() {
  static std::map<std::pair<std::string, std::int64_t>, double> t;
  return t;
}

inline std::optional<double> seconds(const std::string& name, std::int64_t group = 0) {
  const auto t = timings().find({name, group});
  if (t == timings().end()) return std::nullopt;
  return t->second;
}

// `name`'s time over the floor's time in the same group, once both have run.
inline std::optional<double> ratio(const std::string& name, std::int64_t group = 0) {
  const auto t = seconds(name, group), floor = seconds(kFloor, group);
  if (!t || !floor) return std::nullopt;
  return *t / *floor;
}

// Records `seconds` as the time of one iteration of `name`, and adds the "x_floor" counter
// when the group's floor has already run.
inline void record(benchmark::State& state, const std::string& name, std::int64_t group, double seconds) {
  timings()[{name, group}] = seconds;
  if (name != kFloor)
    if (const auto r = ratio(name, group)) state.counters["x_floor"] = *r;
}

// Runs `work` once per benchmark iteration and records its time.
template <class F>
void timed(benchmark::State& state, const std::string& name, std::int64_t group, F&& work) {
  using Clock = std::chrono::steady_clock;
  const auto start = Clock::now();
  std::int64_t n = 0;
  for (auto _ : state) {
    work();
    ++n;
  }
  record(state, name, group, std::chrono::duration<double>(Clock::now() - start).count() / double(n));
}

// Runs the program's benchmarks as Google Benchmark's own main does; false on arguments it
// does not know.
inline bool runBenchmarks(int& argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return false;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return true;
}

// Prints "<what>: T ms vs <floorWhat> F ms = Rx (goal Gx: met)" once `name` and the floor
// of its group ran.
inline void printRatio(const char* what, const std::string& name, const char* floorWhat, double goal,
                       std::int64_t group = 0) {
  const auto t = seconds(name, group), floor = seconds(kFloor, group);
  if (!t || !floor) return;
  const double r = *t / *floor;
  // Milliseconds, or microseconds for quick cases.
  const bool quick = *floor < 1e-3;
  const double unit = quick ? 1e6 : 1e3;
  const char* unitName = quick ? "us" : "ms";
  std::printf("\n%s: %.2f %s vs %s %.2f %s = %.2fx (goal %.1fx: %s)\n", what, *t * unit, unitName, floorWhat,
              *floor * unit, unitName, r, goal, r <= goal ? "met" : "NOT met");
}

}  // namespace floorratio
