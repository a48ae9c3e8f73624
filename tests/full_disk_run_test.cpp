// The real program on a full disk: its home is a 200 KB file system filled to the last block,
// with a history, favourites and a chat of 20 records each left in the caches folder by an
// earlier version, and its settings. The program starts, reaches the main screen against the
// local service (every write of its settings, event log and caches failing for want of
// room) and is asked to quit. Afterwards every store is whole in its new place, byte for
// byte, and the settings file is the one it found. Needs a mount of its own (root with
// CAP_SYS_ADMIN); skipped, saying so, where there is none.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest/QTest>

#include <signal.h>

#include "localservice/LocalService.h"
#include "support/FileBytes.h"
#include "support/QtPrinters.h"
#include "support/ServiceHarness.h"
#include "support/ProgramEnvironment.h"

namespace {

// Runs its arguments in a mount namespace of its own with $HOME on a full tmpfs, then
// copies the home out. Arguments: the mount point, the home to start from, where to put
// the program's pid, its status and the home it left, then the program.
const char* const kWrapper = R"sh(
set -e
mnt=$1; start=$2; out=$3; shift 3
mount -t tmpfs -o size=200k,mode=0700 pellora-full "$mnt"
cp -a "$start/." "$mnt/"
dd if=/dev/zero of="$mnt/filler" bs=4k 2>/dev/null || true
HOME=$mnt XDG_CACHE_HOME=$mnt/cache XDG_CONFIG_HOME=$mnt/config XDG_DATA_HOME=$mnt/data "$@" &
echo $! > "$out/pid.tmp" && mv "$out/pid.tmp" "$out/pid"
set +e
wait $!
echo $? > "$out/status"
df -k "$mnt" | tail -1 > "$out/df"
rm -f "$mnt/filler"
mkdir -p "$out/home"
cp -a "$mnt/." "$out/home/"
)sh";

const QString kBundle = QStringLiteral("com.pellora.app");
const QString kApp = QStringLiteral("Pellora/pellora");

QByteArray png(int n) {
  QImage image(12, 8, QImage::Format_RGB32);
  image.fill(QColor::fromRgb(n * 11, 200 - n, 60));
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

// The files of every store and the settings, by their path under the home.
QMap<QString, QByteArray> earlierVersionsFiles() {
  QMap<QString, QByteArray> files;
  const QString cache = "cache/" + kApp + "/" + kBundle;
  QByteArray history = R"({"list":[)", favorites = R"({"list":[)", chat = R"({"messageList":[)";
  for (int i = 0; i < 20; ++i) {
    const QByteArray n = QByteArray::number(i), sep = i < 19 ? "," : "";
    history += R"({"date":)" + QByteArray::number(700000000 + i) + R"(,"imageName":"H)" + n + R"(","templateID":)" + n +
               R"(,"isSelected":false})" + sep;
    files[cache + ".imageHistory/H" + QString::number(i) + ".png"] = png(i);
    favorites += R"({"date":)" + QByteArray::number(700000000 + i) + R"(,"templateID":)" + QByteArray::number(100 + i) +
                 "}" + sep;
    chat += R"({"_id":"C)" + n + R"(","type":")" + (i % 2 ? "bot" : "user") + R"(","message":"message )" + n +
            R"(","date":)" + QByteArray::number(700000000 + i) + R"(,"isLoading":false})" + sep;
  }
  files[cache + ".imageHistory/db.json"] = history + "]}";
  files[cache + ".Favorites/db.json"] = favorites + "]}";
  files[cache + ".chatHistory/db.json"] = chat + "]}";
  files["config/" + kApp + "/defaults.json"] =
      R"({"hasShowGuide":true,"shouldShowInterNew":false,"userOccupation":"gardener","launchCount":7})";
  return files;
}

TEST(FullDisk, TheProgramLeavesEveryStoreAndItsSettingsWhole) {
  if (const std::string why = missingLocalHalves(); !why.empty()) GTEST_SKIP() << why;
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString mnt = dir.filePath("mnt"), start = dir.filePath("start"), out = dir.filePath("out");
  for (const QString& d : {mnt, start, out}) ASSERT_TRUE(QDir().mkpath(d));

  {
    QProcess probe;
    probe.start("unshare", {"--mount", "--propagation", "private", "sh", "-c",
                            "mount -t tmpfs -o size=4k probe \"$1\"", "sh", mnt});
    if (!probe.waitForFinished(10000) || probe.exitStatus() != QProcess::NormalExit || probe.exitCode() != 0)
      GTEST_SKIP() << "no small file system can be mounted here (needs root with CAP_SYS_ADMIN and unshare): "
                   << probe.readAllStandardError().trimmed().toStdString();
  }

  const QMap<QString, QByteArray> files = earlierVersionsFiles();
  for (auto it = files.begin(); it != files.end(); ++it) {
    QDir().mkpath(QFileInfo(start + "/" + it.key()).absolutePath());
    writeFile(start + "/" + it.key(), it.value());
  }

  localservice::LocalService service;
  ASSERT_TRUE(service.start());
  QProcess run;
  QProcessEnvironment env = programEnvironment();
  env.insert("QT_QPA_PLATFORM", "offscreen");
  env.insert("PELLORA_SERVICE_URL", service.baseUrl());
  env.insert("PELLORA_AD_CLOSE_AFTER_MS", "500");
  env.remove("DBUS_SESSION_BUS_ADDRESS");
  run.setProcessEnvironment(env);
  run.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  run.start("unshare", {"--mount", "--propagation", "private", "sh", "-c", kWrapper, "sh", mnt, start, out,
                        QStringLiteral(PELLORA_TEST_BINARY_DIR "/pellora")});
  ASSERT_TRUE(run.waitForStarted(10000));

  qint64 pid = 0;
  const bool started = QTest::qWaitFor([&] { return (pid = readFile(out + "/pid").trimmed().toLongLong()) > 0; }, 20000);
  // The program has read its settings and stores, asked for its configuration and shown the
  // main screen's catalogue.
  const bool reachedMain = QTest::qWaitFor(
      [&] {
        return !service.requests(localservice::Operation::Configuration).isEmpty() &&
               !service.requests(localservice::Operation::ArtTemplates).isEmpty();
      },
      40000);
  QTest::qWait(3000);  // a while on the main screen, writing what it writes
  if (pid > 0) ::kill(pid_t(pid), SIGTERM);
  const bool ended = run.waitForFinished(20000);
  if (!ended) {
    if (pid > 0) ::kill(pid_t(pid), SIGKILL);
    run.kill();
    run.waitForFinished(5000);
  }
  ASSERT_TRUE(started);
  EXPECT_TRUE(reachedMain);
  ASSERT_TRUE(ended);
  EXPECT_TRUE(QFile::exists(out + "/status"));
  // The disk stayed full to the end: the program had no room for anything of its own.
  std::printf("the file system at the end: %s", readFile(out + "/df").constData());

  // Every store in the data folder as it was, byte for byte; nothing left in the caches.
  const QString home = out + "/home";
  for (auto it = files.begin(); it != files.end(); ++it) {
    QString path = it.key();
    path.replace("cache/" + kApp + "/", "data/" + kApp + "/");
    SCOPED_TRACE(path.toStdString());
    EXPECT_EQ(readFile(home + "/" + path), it.value());
  }
  for (const QString store : {".imageHistory", ".Favorites", ".chatHistory"}) {
    EXPECT_FALSE(QFileInfo::exists(home + "/cache/" + kApp + "/" + kBundle + store)) << qPrintable(store);
    EXPECT_EQ(QDir(home + "/data/" + kApp + "/" + kBundle + store).entryList(QDir::Files | QDir::Hidden).size(),
              store == QStringLiteral(".imageHistory") ? 21 : 1)
        << qPrintable(store);
  }
}

}  // namespace
