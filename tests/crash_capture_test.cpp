// Crash capture: a crash in a child process (this test binary started again in a crash
// mode) leaves one crash record and ends the child by the crash's own signal; the next
// launch uploads the record. SIGTERM and SIGINT quit normally and are not crashes.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest/QTest>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include "BuildSettings.h"
#include "Core/CrashHandler.h"
#include "Core/DeviceIdentity.h"
#include "Core/QNLog.h"
#include "Core/UtilsHttp.h"
#include "localservice/DemoContent.h"
#include "platform/foundation/Termination.h"
#include "support/LogFiles.h"
#include "support/ServiceHarness.h"
#include "support/ProgramEnvironment.h"

namespace crashtest {
struct Oops {};
}  // namespace crashtest

namespace {

// ---- the child side ------------------------------------------------------------------

constexpr const char* kModeVar = "PELLORA_CRASH_CHILD";
constexpr const char* kDirVar = "PELLORA_CRASH_DIR";

__attribute__((noinline)) void throwRuntimeError() {
  throw std::runtime_error("disk \"full\" --*-- \xc3\xa9");
}

// Runs the stack out: the handler has to run on its own stack.
__attribute__((noinline)) int recurse(int depth) {
  if (depth < 0) return 0;
  volatile char frame[512];
  frame[0] = static_cast<char>(depth);
  return recurse(depth + 1) + frame[0];
}

[[noreturn]] void runChild(const QByteArray& mode, const QString& dir) {
  const rlimit noCore{0, 0};
  setrlimit(RLIMIT_CORE, &noCore);
  auto* log = new QNLog(dir);  // never released: the process ends inside this function
  CrashHandler::install(*log);
  platform::Termination::addFinalWrite([log] { log->shutdown(); });

  if (mode == "segv") {
    // A store into a page nobody may touch: a real memory fault, and not undefined behaviour a
    // sanitizing build would stop at before the signal is raised (as it does for a null store).
    void* page = mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    *static_cast<volatile int*>(page) = 1;
  } else if (mode == "overflow") {
    recurse(0);
  } else if (mode == "abort") {
    std::abort();
  } else if (mode == "throw") {
    throwRuntimeError();
  } else if (mode == "oops") {
    throw crashtest::Oops{};
  } else if (mode == "pipe") {
    std::raise(SIGPIPE);
    std::_Exit(0);
  } else if (mode == "quit") {
    // Hold the log queue with an upload that is never answered, so the next event is still
    // waiting in it when the quit signal comes.
    log->setPosterForTesting([](const QString&, const QString&, const QObject*, UtilsHttp::Callback) {});
    log->log("uploaded", "event");
    log->uploadLog();
    QThread::msleep(100);
    log->log("pending", "event");
    std::printf("ready\n");
    std::fflush(stdout);
    QCoreApplication::exec();
    std::_Exit(0);
  }
  std::_Exit(3);
}

class CrashChildEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    const QByteArray mode = qgetenv(kModeVar);
    if (!mode.isEmpty()) runChild(mode, QString::fromLocal8Bit(qgetenv(kDirVar)));
  }
};
[[maybe_unused]] ::testing::Environment* const kChildEnvironment =
    ::testing::AddGlobalTestEnvironment(new CrashChildEnvironment);

// ---- the parent side -----------------------------------------------------------------

class CrashCaptureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    caches = dir.path() + "/Caches";
    QDir().mkpath(dir.path() + "/tmp");
  }

  // Starts the child in `mode`; `whileRunning` gets the started process.
  void startChild(QProcess& child, const char* mode) {
    QProcessEnvironment env = programEnvironment();
    env.insert(kModeVar, mode);
    env.insert(kDirVar, caches);
    env.insert("TMPDIR", dir.path() + "/tmp");  // the child's own temporary home dies with it
    child.setProcessEnvironment(env);
    child.setProgram(QCoreApplication::applicationFilePath());
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    // gtest would otherwise catch the child's uncaught exception itself.
    child.setArguments({QString("--gtest_filter=%1.%2").arg(test->test_suite_name(), test->name()),
                        "--gtest_catch_exceptions=0"});
    child.start();
    ASSERT_TRUE(child.waitForStarted(10000));
  }
  QString crashPath() const { return caches + "/crashFile.txt"; }
  QString logPath() const { return caches + "/logFile.txt"; }

  QTemporaryDir dir;
  QString caches;
};

TEST_F(CrashCaptureTest, CrashInChildLeavesOneRecordAndEndsByItsSignal) {
  struct Case {
    const char* mode;
    int signal;
    const char* head;  // the text before the stack; empty for a signal
  } cases[] = {
      {"segv", SIGSEGV, ""},
      {"overflow", SIGSEGV, ""},
      {"abort", SIGABRT, ""},
      {"throw", SIGABRT, "std::runtime_error\r\ndisk \"full\" --*-- \xc3\xa9\r\n"},
      {"oops", SIGABRT, "crashtest::Oops\r\n\r\n"},
  };
  const QStringList runtimeKeys = QJsonObject::fromVariantMap(commonParams()).keys();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    QFile::remove(crashPath());
    QProcess child;
    startChild(child, c.mode);
    ASSERT_TRUE(child.waitForFinished(20000));
    EXPECT_EQ(child.exitStatus(), QProcess::CrashExit);
    EXPECT_EQ(child.exitCode(), c.signal) << child.readAllStandardError().toStdString();

    const QList<QJsonObject> records = logfiles::recordsOf(crashPath());
    ASSERT_EQ(records.size(), 1) << logfiles::readBytes(crashPath()).toStdString();
    const QJsonObject record = records.first();
    EXPECT_EQ(record.keys(), (QStringList{"crash", "runtime"}));
    const QJsonObject runtime = record["runtime"].toObject();
    EXPECT_EQ(runtime.keys(), runtimeKeys);

    const QString text = record["crash"].toString();
    const QString head = QString::fromUtf8(c.head);
    ASSERT_TRUE(text.startsWith(head)) << text.toStdString();
    const QStringList frames = text.mid(head.size()).split("\r\n");
    EXPECT_GE(frames.size(), 3) << text.toStdString();
    for (const QString& frame : frames) EXPECT_TRUE(frame.endsWith("]")) << frame.toStdString();
  }
}

TEST_F(CrashCaptureTest, NextLaunchUploadsTheCrashLeftBehind) {
  QProcess child;
  startChild(child, "segv");
  ASSERT_TRUE(child.waitForFinished(20000));
  const QByteArray left = logfiles::readBytes(crashPath());
  ASSERT_FALSE(left.isEmpty());

  ServiceHarness h;
  ASSERT_TRUE(h.started);
  UtilsLogic::setInitConfig(InitCofnig{QString::fromUtf8(BuildSettings::kServiceDomain),
                                       TestKeys::server().publicPem, TestKeys::app().privatePem});
  {
    const ScopedEnvironment redirect("PELLORA_SERVICE_URL", h.service.baseUrl().toUtf8());
    QNLog next(caches);
    next.uploadCrash();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !QFile::exists(crashPath()); }, 15000));
  }

  const auto sent = h.service.requests(localservice::Operation::CrashUpload);
  ASSERT_EQ(sent.size(), 1);
  EXPECT_TRUE(sent.first().path.startsWith("/i2/"));
  QList<QJsonObject> records;
  ASSERT_TRUE(localservice::DemoContent::parseUpload(sent.first().openedBody, nullptr, &records));
  EXPECT_EQ(logfiles::splitUpload(sent.first().openedBody).fileText.toUtf8(), left);
  ASSERT_EQ(records.size(), 1);
  EXPECT_TRUE(records.first().contains("crash"));
}

TEST_F(CrashCaptureTest, QuitSignalsEndNormallyAndWriteWhatWasQueued) {
  for (int sig : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(sig);
    QFile::remove(logPath());
    QProcess child;
    startChild(child, "quit");
    // gtest's own lines come first.
    bool ready = false;
    while (!ready && child.waitForReadyRead(20000))
      while (!ready && child.canReadLine()) ready = child.readLine().trimmed() == "ready";
    ASSERT_TRUE(ready);
    ::kill(static_cast<pid_t>(child.processId()), sig);
    ASSERT_TRUE(child.waitForFinished(20000));
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 0);
    EXPECT_FALSE(QFile::exists(crashPath()));
    const QList<QJsonObject> records = logfiles::recordsOf(logPath());
    ASSERT_EQ(records.size(), 2);
    EXPECT_EQ(records[1]["key1"], "pending");
  }
}

TEST_F(CrashCaptureTest, BrokenPipeIsIgnored) {
  QProcess child;
  startChild(child, "pipe");
  ASSERT_TRUE(child.waitForFinished(20000));
  EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(child.exitCode(), 0);
  EXPECT_FALSE(QFile::exists(crashPath()));
}

// The record the handlers write by hand must be JSON that gives back the very text.
TEST_F(CrashCaptureTest, HandlerRecordKeepsAnyTextIntact) {
  QNLog log(caches);
  log.armCrashCapture();
  const QByteArray texts[] = {
      "plain",
      "quote \" backslash \\ tab \t cr \r lf \n bell \x07",
      "--*--*--&-- and --&--",
      "caf\xc3\xa9 \xe2\x82\xac",
      "",
  };
  for (const QByteArray& t : texts) QNLog::writeCrashFromHandler(t.constData(), t.size());

  const QByteArray file = logfiles::readBytes(crashPath());
  EXPECT_FALSE(file.contains("--&--"));
  const QList<QJsonObject> records = logfiles::records(file);
  ASSERT_EQ(records.size(), std::size(texts));
  const qint64 now = QDateTime::currentMSecsSinceEpoch();
  for (std::size_t i = 0; i < std::size(texts); ++i) {
    EXPECT_EQ(records[i]["crash"].toString(), QString::fromUtf8(texts[i]));
    const QJsonObject runtime = records[i]["runtime"].toObject();
    EXPECT_EQ(runtime.keys(), QJsonObject::fromVariantMap(commonParams()).keys());
    // "time" and "date" are written by the handler itself, from the clock of the crash.
    if (runtime.contains("time")) {
      const qint64 time = runtime["time"].toInteger();
      EXPECT_LE(std::llabs(time - now), 60'000);
      if (runtime.contains("date")) {
        EXPECT_EQ(runtime["date"].toString(),
                  QDateTime::fromMSecsSinceEpoch(time).toString("yyyy-MM-dd HH:mm:ss"));
      }
    }
  }
}

}  // namespace
