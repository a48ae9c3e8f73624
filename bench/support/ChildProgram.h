// A program a benchmark runs as its child: a home of its own (a fresh one, or one an earlier
// child left), the benchmark's environment with a few settings of its own, its standard
// output read line by line while this process's event loop runs (a local service in this
// process answers from it), what it uses read from /proc while it runs, and its peak memory
// from wait4 once it is killed.
#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QString>

#include <chrono>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

class ChildProgram {
 public:
  struct Line {
    std::string text;
    double ms = 0;  // since the spawn, when this process read it
  };
  // What the running child uses, from /proc.
  struct Usage {
    double rssMb = 0;
    int threads = 0;
    double cpuSeconds = 0;            // user + system, all its threads
    double mainThreadCpuSeconds = 0;  // user + system, its first thread
  };

  ChildProgram() = default;
  ChildProgram(const ChildProgram&) = delete;
  ChildProgram& operator=(const ChildProgram&) = delete;
  ~ChildProgram() { kill(); }

  // Starts `binary` with `args`, its home at `home` (HOME and the XDG folders under it), and
  // `env` ("NAME=value") set over this process's environment. Standard error goes nowhere.
  bool start(const std::string& binary, const std::vector<std::string>& args, const QString& home,
             const std::vector<std::string>& env) {
    std::vector<std::string> entries;
    std::vector<std::string> names{"HOME=", "XDG_CACHE_HOME=", "XDG_DATA_HOME=", "XDG_CONFIG_HOME="};
    for (const std::string& e : env) names.push_back(e.substr(0, e.find('=') + 1));
    for (char** e = environ; *e; ++e) {
      bool replaced = false;
      for (const std::string& n : names) replaced = replaced || std::strncmp(*e, n.c_str(), n.size()) == 0;
      if (!replaced) entries.emplace_back(*e);
    }
    entries.push_back("HOME=" + home.toStdString());
    entries.push_back("XDG_CACHE_HOME=" + (home + "/cache").toStdString());
    entries.push_back("XDG_DATA_HOME=" + (home + "/data").toStdString());
    entries.push_back("XDG_CONFIG_HOME=" + (home + "/config").toStdString());
    entries.insert(entries.end(), env.begin(), env.end());
    std::vector<char*> envp;
    for (std::string& e : entries) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> argStrings{binary};
    argStrings.insert(argStrings.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : argStrings) argv.push_back(a.data());
    argv.push_back(nullptr);

    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    start_ = Clock::now();
    const int spawned = posix_spawn(&pid_, binary.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (spawned != 0) {
      close(fds[0]);
      pid_ = -1;
      std::fprintf(stderr, "cannot start %s: %s\n", binary.c_str(), std::strerror(spawned));
      return false;
    }
    out_ = fds[0];
    return true;
  }

  pid_t pid() const { return pid_; }
  // Whether the child runs still (an ended one stays to be reaped by kill).
  bool running() const {
    if (pid_ <= 0) return false;
    siginfo_t info{};
    if (waitid(P_PID, id_t(pid_), &info, WEXITED | WNOHANG | WNOWAIT) != 0) return false;
    return info.si_pid == 0;
  }
  double msSinceStart() const { return std::chrono::duration<double, std::milli>(Clock::now() - start_).count(); }

  // Reads and serves this process's events until a line starting with `prefix` (or with
  // `orPrefix`, when given) comes, the child ends, or `timeoutMs` pass. Lines before it are
  // dropped.
  std::optional<Line> waitForLine(const std::string& prefix, int timeoutMs, const std::string& orPrefix = {}) {
    const double until = msSinceStart() + timeoutMs;
    for (;;) {
      if (auto line = takeLine(prefix, orPrefix)) return line;
      if (!running() || msSinceStart() > until) return std::nullopt;
      pump(2);
    }
  }

  // Serves this process's events for `ms`, reading what the child says meanwhile.
  void serve(int ms) {
    const double until = msSinceStart() + ms;
    while (msSinceStart() < until) pump(2);
  }

  std::optional<Usage> usage() const {
    if (pid_ <= 0) return std::nullopt;
    Usage u;
    QFile status(QStringLiteral("/proc/%1/status").arg(pid_));
    if (!status.open(QIODevice::ReadOnly)) return std::nullopt;
    for (const QByteArray& line : status.readAll().split('\n')) {
      if (line.startsWith("VmRSS:")) u.rssMb = line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
      if (line.startsWith("Threads:")) u.threads = line.mid(8).trimmed().toInt();
    }
    u.cpuSeconds = cpuSeconds(QStringLiteral("/proc/%1/stat").arg(pid_));
    u.mainThreadCpuSeconds = cpuSeconds(QStringLiteral("/proc/%1/task/%1/stat").arg(pid_));
    return u;
  }

  // Kills the child (if it still runs) and returns its peak resident size in MB.
  double kill() {
    if (pid_ <= 0) return peakMb_;
    ::kill(pid_, SIGKILL);
    int status = 0;
    rusage usage{};
    wait4(pid_, &status, 0, &usage);
    pid_ = -1;
    peakMb_ = double(usage.ru_maxrss) / 1024.0;
    if (out_ >= 0) close(out_);
    out_ = -1;
    return peakMb_;
  }

 private:
  using Clock = std::chrono::steady_clock;

  // User + system time of a /proc stat file, in seconds.
  static double cpuSeconds(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return 0;
    const QByteArray text = f.readAll();
    // The fields after the command name, which is in parentheses and may hold spaces.
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    // utime and stime are the stat file's 14th and 15th fields: the 12th and 13th here.
    if (fields.size() < 13) return 0;
    return double(fields[11].toLongLong() + fields[12].toLongLong()) / double(sysconf(_SC_CLK_TCK));
  }

  std::optional<Line> takeLine(const std::string& prefix, const std::string& orPrefix) {
    while (!lines_.empty()) {
      Line line = std::move(lines_.front());
      lines_.erase(lines_.begin());
      if (line.text.rfind(prefix, 0) == 0 || (!orPrefix.empty() && line.text.rfind(orPrefix, 0) == 0)) return line;
    }
    return std::nullopt;
  }

  void pump(int pollMs) {
    if (out_ >= 0) {
      pollfd p{out_, POLLIN, 0};
      if (poll(&p, 1, pollMs) > 0) {
        char buf[512];
        const ssize_t n = read(out_, buf, sizeof buf);
        if (n > 0) {
          partial_.append(buf, size_t(n));
          for (size_t end; (end = partial_.find('\n')) != std::string::npos;) {
            lines_.push_back(Line{partial_.substr(0, end), msSinceStart()});
            partial_.erase(0, end + 1);
          }
        }
      }
    } else {
      usleep(pollMs * 1000);
    }
    QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
  }

  pid_t pid_ = -1;
  int out_ = -1;
  Clock::time_point start_ = Clock::now();
  std::string partial_;
  std::vector<Line> lines_;
  double peakMb_ = 0;
};
