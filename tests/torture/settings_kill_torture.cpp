// Kills a process that keeps changing its settings, again and again, at random moments,
// and checks after every kill that the settings file parses and holds at least what the
// child had last synchronized.
//
//   pellora_settings_torture [kills]   (300 unless given)
//
// Each child opens the store over the same file, goes on from the counter it finds there,
// and reports every synchronized counter through a pipe. Kills land anywhere: between
// writes, during a coalesced write on the store's queue, during a synchronize().
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QString>
#include <QTemporaryDir>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include "platform/foundation/UserDefaults.h"

namespace {

// The child: changes keys as fast as it can, synchronizing every so often, until killed.
[[noreturn]] void runChild(const QString& path, int reportFd) {
  platform::UserDefaults settings(path);
  qint64 counter = settings.integerForKey("counter");
  // A value large enough that a write takes a while, so kills often land inside one.
  const QString filler(8 * 1024, QLatin1Char('x'));
  for (;;) {
    ++counter;
    settings.set("counter", counter);
    settings.set(QStringLiteral("slot%1").arg(counter % 16), filler + QString::number(counter));
    if (counter % 20 == 0) {
      settings.synchronize();
      const qint64 synced = counter;
      if (write(reportFd, &synced, sizeof synced) != sizeof synced) std::_Exit(4);
    }
  }
}

void sleepMs(int ms) {
  timespec t{ms / 1000, long(ms % 1000) * 1'000'000L};
  while (nanosleep(&t, &t) != 0 && errno == EINTR) {
  }
}

// The last counter the child reported as synchronized, or `previous` when none came.
qint64 lastReported(int fd, qint64 previous) {
  qint64 value = 0;
  qint64 last = previous;
  while (read(fd, &value, sizeof value) == sizeof value) last = value;
  return last;
}

}  // namespace

int main(int argc, char** argv) {
  const int kills = argc > 1 ? std::atoi(argv[1]) : 300;
  if (kills <= 0) {
    std::fprintf(stderr, "usage: %s [kills]\n", argv[0]);
    return 2;
  }
  QTemporaryDir dir;
  if (!dir.isValid()) return 2;
  const QString path = dir.filePath("defaults.json");
  QRandomGenerator random(20240611);

  qint64 synced = 0;
  for (int round = 1; round <= kills; ++round) {
    int fds[2];
    if (pipe(fds) != 0) return 2;
    const pid_t child = fork();
    if (child < 0) return 2;
    if (child == 0) {
      close(fds[0]);
      runChild(path, fds[1]);
    }
    close(fds[1]);
    // Mostly early (while the child opens the store and starts writing), sometimes later.
    sleepMs(int(random.bounded(round % 5 == 0 ? 120 : 40)));
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    synced = lastReported(fds[0], synced);
    close(fds[0]);

    if (QFile::exists(path + ".corrupt")) {
      std::fprintf(stderr, "round %d: a child found the settings unreadable\n", round);
      return 1;
    }
    if (!QFile::exists(path)) {
      if (synced > 0) {
        std::fprintf(stderr, "round %d: the settings file is gone after %lld was synchronized\n", round,
                     static_cast<long long>(synced));
        return 1;
      }
      continue;  // killed before the first write
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return 2;
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) {
      std::fprintf(stderr, "round %d: the settings file does not parse: %s\n", round,
                   qPrintable(error.errorString()));
      return 1;
    }
    const qint64 counter = qint64(doc.object().value(QStringLiteral("counter")).toDouble());
    if (counter < synced) {
      std::fprintf(stderr, "round %d: the file holds %lld, but %lld was synchronized\n", round,
                   static_cast<long long>(counter), static_cast<long long>(synced));
      return 1;
    }
  }
  // Temporary files of writes cut short are all that a kill may leave behind.
  const int leftovers = int(QDir(dir.path()).entryList(QDir::Files).size()) - 1;
  std::printf("%d kills: the settings parsed every time; last synchronized counter %lld; %d cut-off "
              "temporary file(s)\n",
              kills, static_cast<long long>(synced), leftovers);
  return 0;
}
