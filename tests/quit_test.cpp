// Quitting: a child process (this test binary started again in a quit mode) runs the
// platform's application main with something that never ends — a main thread that does not
// come back to its event loop, or a worker busy for minutes — and is asked to quit by
// SIGTERM or by its last window closing. It ends at once all the same, normally, with its
// settings and its event log written.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include <csignal>
#include <cstdio>

#include <unistd.h>

#include "Core/CrashHandler.h"
#include "Core/UtilsHttp.h"
#include "Core/QNLog.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/Termination.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Application.h"
#include "support/LogFiles.h"

namespace {

constexpr const char* kModeVar = "PELLORA_QUIT_CHILD";
constexpr const char* kDirVar = "PELLORA_QUIT_DIR";
// Longer than any wait of the parent: what is stuck stays stuck while it looks.
constexpr unsigned long kStuckSeconds = 120;

// ---- the child side ------------------------------------------------------------------

struct ChildDelegate : platform::ApplicationDelegate {
  QByteArray mode;
  QString dir;
  bool didFinishLaunching(platform::Application&, const QVariantMap&) override {
    // The event log as the program has it: its crash capture takes the quit signals, an
    // upload that is never answered holds its queue, and the record logged behind it waits
    // there when the quit comes.
    auto* log = new QNLog(dir);  // never released: the process ends without returning
    CrashHandler::install(*log);
    platform::Termination::addFinalWrite([log] { log->shutdown(); });
    log->setPosterForTesting([](const QString&, const QString&, const QObject*, UtilsHttp::Callback) {});
    log->log("uploaded", "event");
    log->uploadLog();
    // A change of a setting that the store would write only a minute later.
    platform::UserDefaults::standard();
    auto* settings = new platform::UserDefaults(dir + "/settings.json", 60000);
    QTimer::singleShot(100, qApp, [this, log, settings] {
      log->log("pending", "event");
      settings->set("quit", mode.constData());
      if (mode.startsWith("worker"))
        platform::Dispatch::global([] { QThread::sleep(kStuckSeconds); });
      std::printf("ready\n");
      std::fflush(stdout);
      if (mode == "main-stuck") QThread::sleep(kStuckSeconds);
      if (mode == "worker-stuck-window-closes") QTimer::singleShot(200, qApp, [] { window()->close(); });
    });
    return true;
  }
  static QWidget* window() {
    static QWidget* w = new QWidget;
    return w;
  }
};

struct ChildSceneDelegate : platform::SceneDelegate {
  void willConnect(platform::Scene&) override { ChildDelegate::window()->show(); }
};

class QuitChildEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    const QByteArray mode = qgetenv(kModeVar);
    if (mode.isEmpty()) return;
    const QString dir = QString::fromLocal8Bit(qgetenv(kDirVar));
    // Should the application main return, the child goes on as the program does after it:
    // its main returns, and the application object goes.
    platform::Application::main(
        [mode, dir] {
          auto d = std::make_unique<ChildDelegate>();
          d->mode = mode;
          d->dir = dir;
          return d;
        },
        [] { return std::make_unique<ChildSceneDelegate>(); });
  }
};
[[maybe_unused]] ::testing::Environment* const kChildEnvironment =
    ::testing::AddGlobalTestEnvironment(new QuitChildEnvironment);

// ---- the parent side -----------------------------------------------------------------

TEST(Quit, EndsAtOnceWithWhatMustBeWrittenWhateverIsStillRunning) {
  if (qEnvironmentVariableIsSet(kModeVar)) GTEST_SKIP() << "the child runs no test";
  struct Case {
    const char* mode;
    bool signal;  // SIGTERM; else the child closes its own window
  } cases[] = {
      {"main-stuck", true},
      {"worker-stuck", true},
      {"worker-stuck-window-closes", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QDir().mkpath(dir.filePath("tmp"));
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(kModeVar, c.mode);
    env.insert(kDirVar, dir.path());
    env.insert("TMPDIR", dir.filePath("tmp"));  // the child's own temporary home dies with it
    child.setProcessEnvironment(env);
    child.setProgram(QCoreApplication::applicationFilePath());
    child.setArguments({"--gtest_filter=Quit.*"});
    child.start();
    ASSERT_TRUE(child.waitForStarted(10000));
    bool ready = false;
    while (!ready && child.waitForReadyRead(20000))
      while (!ready && child.canReadLine()) ready = child.readLine().trimmed() == "ready";
    ASSERT_TRUE(ready);
    if (c.signal) ::kill(static_cast<pid_t>(child.processId()), SIGTERM);

    // What is stuck would hold the child for minutes.
    ASSERT_TRUE(child.waitForFinished(20000));
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 0);
    QFile settings(dir.filePath("settings.json"));
    ASSERT_TRUE(settings.open(QIODevice::ReadOnly));
    EXPECT_EQ(QJsonDocument::fromJson(settings.readAll()).object().value("quit").toString(), c.mode);
    const QList<QJsonObject> records = logfiles::recordsOf(dir.filePath("logFile.txt"));
    ASSERT_EQ(records.size(), 2);
    EXPECT_EQ(records[1]["key1"], "pending");
  }
}

}  // namespace
