// The event log and crash file: record format, separators in user text, and the upload
// rules (delete only on {"code": 1}, nothing sent for an empty file, records logged during
// an upload kept for the next one, no double uploads, bounded waits, flush at quit).
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>
#include <QWidget>
#include <QtTest/QTest>

#include <memory>

#include "Core/DeviceIdentity.h"
#include "Core/QNLog.h"
#include "Core/UtilsHttp.h"
#include "Core/UtilsLog.h"
#include "platform/foundation/Folders.h"
#include "platform/foundation/LaunchPaint.h"
#include "platform/ui/Application.h"
#include "support/FakePoster.h"
#include "support/LogFiles.h"
#include "support/WriteFaults.h"

namespace {

using logfiles::readBytes;
using logfiles::recordsOf;

bool fileHasRecords(const QString& path, int n) { return readBytes(path).count("--*--") == n; }

class EventLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    log = std::make_unique<QNLog>(dir.path() + "/Caches");
    log->setPosterForTesting(server.poster());
  }
  void TearDown() override { log.reset(); }

  // Answers every request already made (none may be outstanding at the end of a test).
  QString logPath() const { return log->logFileURL(); }
  QString crashPath() const { return log->crashFileURL(); }
  bool waitForRequests(int n) {
    return QTest::qWaitFor([&] { return server.count() >= n; }, 5000);
  }
  bool waitForRecords(const QString& path, int n) {
    return QTest::qWaitFor([&] { return fileHasRecords(path, n); }, 5000);
  }
  void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
  }

  QTemporaryDir dir;
  FakePoster server;
  std::unique_ptr<QNLog> log;
};

TEST_F(EventLogTest, FilesLiveInTheCachesFolder) {
  EXPECT_EQ(log->logFileURL(), QDir(dir.path() + "/Caches").filePath("logFile.txt"));
  EXPECT_EQ(log->crashFileURL(), QDir(dir.path() + "/Caches").filePath("crashFile.txt"));
}

TEST_F(EventLogTest, TwoEventsGiveRecordSeparatorRecordSeparator) {
  log->log("home", "click", {{"page", "IndexViewController"}, {"n", 3}, {"list", QVariantList{1, "a"}}});
  log->log("alive", "run");
  ASSERT_TRUE(waitForRecords(logPath(), 2));

  const QByteArray text = readBytes(logPath());
  EXPECT_FALSE(text.contains('\n'));
  EXPECT_TRUE(text.endsWith("--*--"));
  const QList<QJsonObject> records = recordsOf(logPath());
  ASSERT_EQ(records.size(), 2);
  const QStringList runtimeKeys = QJsonObject::fromVariantMap(commonParams()).keys();
  for (const QJsonObject& r : records) {
    EXPECT_EQ(r.keys(), (QStringList{"content", "key1", "key2", "runtime"}));
    EXPECT_EQ(r["runtime"].toObject().keys(), runtimeKeys);
  }
  EXPECT_EQ(records[0]["key1"], "home");
  EXPECT_EQ(records[0]["key2"], "click");
  EXPECT_EQ(records[0]["content"].toObject(),
            (QJsonObject{{"page", "IndexViewController"}, {"n", 3}, {"list", QJsonArray{1, "a"}}}));
  EXPECT_EQ(records[1]["key1"], "alive");
  EXPECT_EQ(records[1]["content"].toObject(), QJsonObject());
}

TEST_F(EventLogTest, SeparatorsTypedByTheUserNeitherSplitNorForgeRecords) {
  const QStringList typed = {"--*--", "a--&--b", "--*--*--&--&--", "x--*", "*--", "-*-&-", "--\\*--"};
  for (const QString& t : typed) log->log("chat", t, {{"question", t}, {t, "as a key"}});
  ASSERT_TRUE(QTest::qWaitFor([&] { return recordsOf(logPath()).size() >= typed.size(); }, 5000));

  EXPECT_FALSE(readBytes(logPath()).contains("--&--"));
  const QList<QJsonObject> records = recordsOf(logPath());
  ASSERT_EQ(records.size(), typed.size());
  for (int i = 0; i < typed.size(); ++i) {
    SCOPED_TRACE(typed[i].toStdString());
    EXPECT_EQ(records[i]["key2"].toString(), typed[i]);
    EXPECT_EQ(records[i]["content"].toObject(), (QJsonObject{{"question", typed[i]}, {typed[i], "as a key"}}));
  }
}

TEST_F(EventLogTest, UploadSendsDeviceHeaderAndWholeFileToServerOne) {
  log->log("a", "b");
  ASSERT_TRUE(waitForRecords(logPath(), 1));
  log->uploadLog();
  ASSERT_TRUE(waitForRequests(1));

  const FakePoster::Request request = server.at(0);
  EXPECT_EQ(request.url, UtilsLogic::serverUrl(1));
  const logfiles::Upload upload = logfiles::splitUpload(request.params);
  ASSERT_TRUE(upload.wellFormed) << request.params.toStdString();
  EXPECT_EQ(upload.header, (QJsonObject{{"device", QJsonObject::fromVariantMap(headerParams())}}));
  EXPECT_EQ(upload.fileText.toUtf8(), readBytes(logPath()));
  server.reply(0, R"({"code":0})");
}

// Only the number 1 in "code" confirms receipt; everything else keeps the file.
TEST_F(EventLogTest, OnlyCodeOneDeletesTheUploadedFile) {
  struct Case {
    const char* reply;  // nullptr: transport failure
    bool deleted;
  } cases[] = {
      {R"({"code":1})", true},  {R"({"code":1,"msg":"ok"})", true}, {R"({"code":"1"})", false},
      {R"({"code":0})", false}, {R"({"code":true})", false},        {R"([1])", false},
      {"", false},              {"<html>busy</html>", false},       {nullptr, false},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reply ? c.reply : "transport failure");
    QFile::remove(logPath());
    log->log("case", QString::number(n));
    ASSERT_TRUE(waitForRecords(logPath(), 1));
    log->uploadLog();
    ASSERT_TRUE(waitForRequests(n + 1));
    c.reply ? server.reply(n, c.reply) : server.fail(n);
    ++n;
    // The marker is appended only once the upload has finished with the file.
    log->log("marker", "after");
    ASSERT_TRUE(QTest::qWaitFor([&] { return readBytes(logPath()).contains("marker"); }, 5000));
    const QList<QJsonObject> records = recordsOf(logPath());
    EXPECT_EQ(records.size(), c.deleted ? 1 : 2);
  }
}

TEST_F(EventLogTest, EmptyOrMissingFileSendsNothingAndDoesNotBlock) {
  log->uploadLog();  // missing
  writeFile(logPath(), "");
  log->uploadLog();  // empty
  log->log("first", "event");
  log->uploadLog();
  ASSERT_TRUE(waitForRequests(1));
  EXPECT_TRUE(server.at(0).params.contains("first"));
  server.reply(0, R"({"code":1})");
  ASSERT_TRUE(QTest::qWaitFor([&] { return !QFile::exists(logPath()); }, 5000));
  EXPECT_EQ(server.count(), 1);
}

TEST_F(EventLogTest, EventLoggedDuringUploadLandsInTheNewFile) {
  log->log("old", "event");
  log->uploadLog();
  ASSERT_TRUE(waitForRequests(1));
  log->log("new", "event");  // waits behind the upload
  QTest::qWait(50);
  EXPECT_FALSE(readBytes(logPath()).contains("new"));

  server.reply(0, R"({"code":1})");
  ASSERT_TRUE(QTest::qWaitFor([&] { return readBytes(logPath()).contains("new"); }, 5000));
  const QList<QJsonObject> records = recordsOf(logPath());
  ASSERT_EQ(records.size(), 1);
  EXPECT_EQ(records[0]["key1"], "new");
  EXPECT_FALSE(server.at(0).params.contains("new"));
}

TEST_F(EventLogTest, UploadAskedWhileAnotherWaitsToStartIsNotQueuedTwice) {
  log->log("one", "event");
  log->uploadLog();
  ASSERT_TRUE(waitForRequests(1));  // in flight: the queue is blocked
  log->uploadLog();
  log->log("two", "event");  // its append is queued behind the waiting upload...
  log->uploadLog();           // ...which this request is folded into: it must still carry it
  log->uploadLog();
  server.reply(0, R"({"code":0})");
  ASSERT_TRUE(waitForRequests(2));
  EXPECT_TRUE(server.at(1).params.contains("two"));
  server.reply(1, R"({"code":0})");

  // Anything queued before this marker has run once it is in the file.
  log->log("marker", "after");
  ASSERT_TRUE(QTest::qWaitFor([&] { return readBytes(logPath()).contains("marker"); }, 5000));
  EXPECT_EQ(server.count(), 2);
  EXPECT_EQ(log->uploadRequestCount(), 4);
}

TEST_F(EventLogTest, ReplyThatNeverComesIsGivenUpAndTheFileKept) {
  log->setReplyTimeoutForTesting(std::chrono::milliseconds(50));
  log->log("kept", "event");
  log->uploadLog();
  ASSERT_TRUE(waitForRequests(1));
  log->log("later", "event");
  ASSERT_TRUE(waitForRecords(logPath(), 2));  // the queue moved on without a reply

  server.reply(0, R"({"code":1})");  // too late to count
  log->uploadLog();
  ASSERT_TRUE(waitForRequests(2));
  EXPECT_TRUE(QFile::exists(logPath()));
  EXPECT_TRUE(server.at(1).params.contains("kept"));
  server.reply(1, R"({"code":0})");
}

// While no upload is confirmed the file stays within its bound: the oldest records go
// first, one record at its head counts them, and the next upload carries that count. A
// full disk holds the records in memory, within the same bound, for the next append.
TEST_F(EventLogTest, UnconfirmedUploadsLeaveTheFileWithinItsBoundOldestOutFirstAndCounted) {
  constexpr qint64 kBound = 8 * 1024;
  log.reset();
  log = std::make_unique<QNLog>(dir.path() + "/Caches", kBound);
  log->setPosterForTesting(server.poster());

  // Everything the file says was logged: the records it holds and those it counts as gone.
  const auto check = [&](int logged) {
    const QByteArray text = readBytes(logPath());
    EXPECT_LE(text.size(), kBound);
    const QList<QJsonObject> records = recordsOf(logPath());
    ASSERT_GE(records.size(), 2);
    EXPECT_EQ(records[0]["key1"], "log");
    EXPECT_EQ(records[0]["key2"], "dropped");
    EXPECT_EQ(records[0]["runtime"].toObject().keys(), QJsonObject::fromVariantMap(commonParams()).keys());
    const int dropped = records[0]["content"].toObject()["count"].toInt();
    // The newest records, in order, follow it.
    for (int i = 1; i < records.size(); ++i)
      EXPECT_EQ(records[i]["key2"].toString().toInt(), dropped + i - 1) << i;
    EXPECT_EQ(dropped + records.size() - 1, logged);
  };

  int logged = 0;
  for (; logged < 200; ++logged) log->log("event", QString::number(logged), {{"pad", QString(60, 'p')}});
  log->flush();
  check(logged);
  for (; logged < 400; ++logged) log->log("event", QString::number(logged), {{"pad", QString(60, 'p')}});
  log->flush();
  check(logged);

  {
    WriteFaults faults(diskFull());
    for (; logged < 600; ++logged) log->log("event", QString::number(logged), {{"pad", QString(60, 'p')}});
    log->flush();
  }
  log->log("event", QString::number(logged++));
  log->flush();
  check(logged);

  // The next upload sends the file as it is, its count with it; it is asked once and sent once.
  const QByteArray text = readBytes(logPath());
  log->uploadLog();
  ASSERT_TRUE(waitForRequests(1));
  EXPECT_EQ(logfiles::splitUpload(server.at(0).params).fileText.toUtf8(), text);
  server.reply(0, R"({"code":1})");
  log->log("after", "upload");
  ASSERT_TRUE(QTest::qWaitFor([&] { return readBytes(logPath()).contains("after"); }, 5000));
  EXPECT_EQ(recordsOf(logPath()).size(), 1);
  EXPECT_EQ(server.count(), 1);
}

TEST_F(EventLogTest, TornBytesAreSentReplacedInsteadOfBlockingUploads) {
  writeFile(logPath(), QByteArray(R"({"key1":"a","key2":"b"}--*--{"key1":"c)") + "\xe2\x82" + "--*--");
  log->uploadLog();
  ASSERT_TRUE(waitForRequests(1));
  const logfiles::Upload upload = logfiles::splitUpload(server.at(0).params);
  ASSERT_TRUE(upload.wellFormed);
  EXPECT_TRUE(upload.fileText.startsWith(R"({"key1":"a","key2":"b"}--*--)"));
  EXPECT_TRUE(upload.fileText.contains(QChar::ReplacementCharacter));
  server.reply(0, R"({"code":1})");
  ASSERT_TRUE(QTest::qWaitFor([&] { return !QFile::exists(logPath()); }, 5000));
}

// At quit nothing may wait for the upload's reply: the queued record is written at once,
// and a confirmation arriving afterwards must not delete it.
TEST_F(EventLogTest, FlushWritesQueuedRecordsAndOutlivesALateConfirmation) {
  log->log("uploaded", "event");
  log->uploadLog();
  ASSERT_TRUE(waitForRequests(1));
  log->log("queued", "event");

  log->flush();
  EXPECT_TRUE(readBytes(logPath()).contains("queued"));
  server.reply(0, R"({"code":1})");
  QTest::qWait(50);
  ASSERT_TRUE(QFile::exists(logPath()));
  EXPECT_EQ(recordsOf(logPath()).size(), 2);

  log->shutdown();
  log->log("after", "shutdown");  // written on the spot: no queue any more
  EXPECT_EQ(recordsOf(logPath()).size(), 3);
  log->uploadLog();
  QTest::qWait(20);
  EXPECT_EQ(server.count(), 1);
}

TEST_F(EventLogTest, CrashWrittenOfflineIsSentWithTheNextCrash) {
  log->writeCrash("first\r\nframe");
  ASSERT_TRUE(waitForRequests(1));
  EXPECT_EQ(server.at(0).url, UtilsLogic::serverUrl(2));
  server.fail(0);

  log->writeCrash("second");
  ASSERT_TRUE(waitForRequests(2));
  const logfiles::Upload upload = logfiles::splitUpload(server.at(1).params);
  const QList<QJsonObject> sent = logfiles::records(upload.fileText.toUtf8());
  ASSERT_EQ(sent.size(), 2);
  EXPECT_EQ(sent[0]["crash"], "first\r\nframe");
  EXPECT_EQ(sent[1]["crash"], "second");
  EXPECT_EQ(sent[1].keys(), (QStringList{"crash", "runtime"}));
  server.reply(1, R"({"code":1})");
  ASSERT_TRUE(QTest::qWaitFor([&] { return !QFile::exists(crashPath()); }, 5000));
  EXPECT_FALSE(QFile::exists(logPath()));  // the two files are independent
}

TEST(UtilsLogTest, EventsReachTheSharedLogAndTheTestSink) {
  QStringList seen;
  UtilsLog::setSinkForTesting([&](const QString& k1, const QString& k2, const QVariantMap& p) {
    seen << k1 + "/" + k2 + "/" + p.value("x").toString();
  });
  UtilsLog::log("alive", "application", {{"x", "1"}});
  UtilsLog::setSinkForTesting(nullptr);
  EXPECT_EQ(seen, QStringList{"alive/application/1"});

  const QString path = QDir(platform::Folders::caches()).filePath("logFile.txt");
  EXPECT_EQ(QNLog::shared().logFileURL(), path);
  ASSERT_TRUE(QTest::qWaitFor([&] { return fileHasRecords(path, 1); }, 5000));
  EXPECT_EQ(recordsOf(path).first()["key2"], "application");
}

TEST_F(EventLogTest, NothingIsSentBeforeTheLaunchsFirstPictureAndAGoneLogSendsNothing) {
  log->log("alive", "application");
  ASSERT_TRUE(waitForRecords(logPath(), 1));
  platform::Application::holdWorkUntilFirstPaint();
  log->uploadLog();
  auto gone = std::make_unique<QNLog>(dir.path() + "/Gone");
  FakePoster goneServer;
  gone->setPosterForTesting(goneServer.poster());
  gone->log("a", "b");
  ASSERT_TRUE(waitForRecords(gone->logFileURL(), 1));
  gone->uploadLog();
  gone.reset();
  QTest::qWait(200);
  EXPECT_EQ(server.count(), 0);  // nothing painted yet

  QWidget window;
  window.resize(100, 100);
  window.show();
  ASSERT_TRUE(QTest::qWaitFor([] { return !platform::LaunchPaint::isHolding(); }, 5000));
  ASSERT_TRUE(waitForRequests(1));
  server.reply(0, R"({"code":1})");
  EXPECT_EQ(goneServer.count(), 0);
}

}  // namespace
