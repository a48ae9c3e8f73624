// Event-log uploads against the local service, through the real enveloped POST: what the
// service receives, and which of its answers delete the file.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "BuildSettings.h"
#include "Core/DeviceIdentity.h"
#include "Core/QNLog.h"
#include "localservice/DemoContent.h"
#include "support/LogFiles.h"
#include "support/ServiceHarness.h"

namespace {

using localservice::Operation;
using localservice::Reply;
using logfiles::readBytes;

// These tests aim a QNLog writing into a temporary folder at a service on this machine, then
// compare what the service recorded with what is left on disk. Uploads run in the background, so
// the tests poll: waitForUploads counts recorded requests, and settle logs a marker that shows up
// once earlier uploads are over. A scripted reply has to be set before uploadLog, because it
// answers the next upload to arrive.
class EventLogService : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(h.started);
    ASSERT_TRUE(dir.isValid());
    // Keys and service address are set before the log exists, so no upload can start without them.
    UtilsLogic::setInitConfig(InitCofnig{QString::fromUtf8(BuildSettings::kServiceDomain),
                                         TestKeys::server().publicPem, TestKeys::app().privatePem});
    qputenv("PELLORA_SERVICE_URL", h.service.baseUrl().toUtf8());
    log = std::make_unique<QNLog>(dir.path());
  }
  void TearDown() override {
    log.reset();
    qunsetenv("PELLORA_SERVICE_URL");
  }

  QString logPath() const { return log->logFileURL(); }
  // n is the total since the fixture was built, so a loop passes a running count. A request counts
  // once the service has it, which does not mean that the log has handled the reply: use settle,
  // or watch the file, for that.
  bool waitForUploads(int n) {
    return QTest::qWaitFor([&] { return h.service.requests(Operation::LogUpload).size() >= n; }, 15000);
  }
  // Logs a marker and waits until it is in the file, or already sent by an upload that was
  // queued before it but started after it: either way every earlier upload is over.
  bool settle() {
    log->log("marker", "settle");
    return QTest::qWaitFor(
        [&] {
          if (readBytes(logPath()).contains("settle")) return true;
          for (const auto& sent : h.service.requests(Operation::LogUpload))
            if (sent.openedBody.contains("settle")) return true;
          return false;
        },
        15000);
  }

  ServiceHarness h;
  QTemporaryDir dir;
  std::unique_ptr<QNLog> log;
};

TEST_F(EventLogService, ServiceReceivesDeviceHeadAndRecordsOnServerOne) {
  log->log("home", "click", {{"page", "IndexViewController"}});
  log->log("chat", "send", {{"question", "split me --*-- and --&-- here"}});
  // Two separators mean two finished records. The one typed in the question is stored in another
  // form, otherwise the count would be 3.
  ASSERT_TRUE(QTest::qWaitFor([&] { return readBytes(logPath()).count("--*--") == 2; }, 5000));
  // Read before the upload, since a confirmed upload removes the file.
  const QByteArray fileText = readBytes(logPath());
  log->uploadLog();
  ASSERT_TRUE(waitForUploads(1));

  const auto sent = h.service.requests(Operation::LogUpload).first();
  EXPECT_TRUE(sent.opened);
  EXPECT_TRUE(sent.path.startsWith("/i1/"));
  QJsonObject head;
  QList<QJsonObject> records;
  ASSERT_TRUE(localservice::DemoContent::parseUpload(sent.openedBody, &head, &records)) << sent.openedBody.toStdString();
  EXPECT_EQ(head, (QJsonObject{{"device", QJsonObject::fromVariantMap(headerParams())}}));
  EXPECT_EQ(logfiles::splitUpload(sent.openedBody).fileText.toUtf8(), fileText);
  ASSERT_EQ(records.size(), 2);
  EXPECT_EQ(records[1]["content"].toObject()["question"], "split me --*-- and --&-- here");
  // The service's own answer to a well-formed upload is {"code": 1}.
  EXPECT_TRUE(QTest::qWaitFor([&] { return !QFile::exists(logPath()); }, 15000));
}

// The body decides, not the HTTP status: a 500 carrying code 1 still deletes, while the string "1"
// does not.
TEST_F(EventLogService, OnlyTheIntegerCodeOneDeletesTheFile) {
  struct Case {
    const char* name;
    Reply reply;
    bool deleted;
  } cases[] = {
      {"code 1", Reply::code(1), true},
      {"code 1, plain JSON", Reply::code(1).plain(), true},
      {"code \"1\"", Reply::object({{"code", "1"}}), false},
      {"code 0", Reply::code(0), false},
      {"code 1 with status 500", Reply::code(1).withStatus(500), true},
      {"HTML page", Reply::raw("<html>busy</html>", 503), false},
      {"connection cut off", Reply::cutOff(), false},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // An unconfirmed case leaves its records behind, and they would spoil the next case's count.
    QFile::remove(logPath());
    log->log("case", c.name);
    h.service.scriptNext(Operation::LogUpload, c.reply);
    log->uploadLog();
    ASSERT_TRUE(waitForUploads(++n));
    ASSERT_TRUE(settle());
    // After a deletion just the marker is left, 1 record; otherwise the case's record and the
    // marker, 2.
    EXPECT_EQ(logfiles::recordsOf(logPath()).size(), c.deleted ? 1 : 2);
  }
}

TEST_F(EventLogService, EmptyFileSendsNothing) {
  log->uploadLog();
  QFile empty(logPath());
  ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
  empty.close();
  log->uploadLog();
  ASSERT_TRUE(settle());
  // The total stays at 1 either way: if a waiting upload already took the marker, the file is gone
  // and this call finds nothing to send.
  log->uploadLog();
  ASSERT_TRUE(waitForUploads(1));
  EXPECT_TRUE(QTest::qWaitFor([&] { return !QFile::exists(logPath()); }, 15000));
  EXPECT_EQ(h.service.requests(Operation::LogUpload).size(), 1);
  EXPECT_TRUE(h.service.requests(Operation::LogUpload).first().openedBody.contains("settle"));
}

TEST_F(EventLogService, EventLoggedDuringTheUploadLandsInTheNewFile) {
  log->log("old", "event");
  // Holding the reply back 300 ms lets the second event be logged while the upload is unanswered.
  h.service.scriptNext(Operation::LogUpload, Reply::code(1).delayed(300));
  log->uploadLog();
  ASSERT_TRUE(waitForUploads(1));
  log->log("new", "event");

  ASSERT_TRUE(QTest::qWaitFor([&] { return readBytes(logPath()).contains("new"); }, 15000));
  const QList<QJsonObject> records = logfiles::recordsOf(logPath());
  ASSERT_EQ(records.size(), 1);
  EXPECT_EQ(records[0]["key1"], "new");
  EXPECT_FALSE(h.service.requests(Operation::LogUpload).first().openedBody.contains("new"));
}

}  // namespace
