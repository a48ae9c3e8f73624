// A 1 ms timer on the main thread while work goes on: the largest gap between its ticks is
// the longest stretch the main thread was kept from it. Beside it, the most CPU time the
// main thread itself used between two ticks: on a loaded machine other processes lengthen
// the gaps without the main thread doing anything.
#pragma once

#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <ctime>

class MainThreadProbe {
 public:
  MainThreadProbe() {
    ticker_.setTimerType(Qt::PreciseTimer);
    ticker_.setInterval(1);
    QObject::connect(&ticker_, &QTimer::timeout, [this] { tick(); });
    ticker_.start();
    lastCpu_ = threadCpuNs();
    clock_.start();
  }

  // Counts the stretch since the last tick and stops.
  void stop() {
    if (!ticker_.isActive()) return;
    tick();
    ticker_.stop();
  }

  double longestGapMs() const { return double(longest_) / 1e6; }
  double longestCpuMs() const { return double(longestCpu_) / 1e6; }
  double elapsedMs() const { return double(clock_.nsecsElapsed()) / 1e6; }

 private:
  static qint64 threadCpuNs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return qint64(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
  }
  void tick() {
    const qint64 now = clock_.nsecsElapsed(), cpu = threadCpuNs();
    longest_ = std::max(longest_, now - last_);
    longestCpu_ = std::max(longestCpu_, cpu - lastCpu_);
    last_ = now;
    lastCpu_ = cpu;
  }

  QTimer ticker_;
  QElapsedTimer clock_;
  qint64 last_ = 0, longest_ = 0, lastCpu_ = 0, longestCpu_ = 0;
};
