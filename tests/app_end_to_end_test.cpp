// The real program against the local service: its launch writes "alive"/"application" to
// the event log and uploads the log.
#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest/QTest>

#include "localservice/LocalService.h"
#include "support/ServiceHarness.h"

TEST(EndToEnd, LaunchLogsAliveAndUploadsTheLog) {
  // The program holds the build's keys; a service made with defaults holds their halves,
  // unless the build was given keys without them.
  if (const std::string why = missingLocalHalves(); !why.empty()) GTEST_SKIP() << why;
  localservice::LocalService service;
  ASSERT_TRUE(service.start());
  QTemporaryDir home;
  ASSERT_TRUE(home.isValid());

  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("HOME", home.path());
  env.insert("XDG_CACHE_HOME", home.filePath("cache"));
  env.insert("XDG_CONFIG_HOME", home.filePath("config"));
  env.insert("XDG_DATA_HOME", home.filePath("data"));
  env.insert("QT_QPA_PLATFORM", "offscreen");
  env.insert("PELLORA_SERVICE_URL", service.baseUrl());
  env.remove("DBUS_SESSION_BUS_ADDRESS");
  QProcess app;
  app.setProcessEnvironment(env);
  app.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  app.start(QStringLiteral(PELLORA_TEST_BINARY_DIR "/pellora"), {});
  ASSERT_TRUE(app.waitForStarted(10000));

  const auto aliveUploaded = [&] {
    for (const auto& r : service.requests(localservice::Operation::LogUpload))
      if (r.opened && r.openedBody.contains(R"("key1":"alive","key2":"application")")) return true;
    return false;
  };
  const auto configRequested = [&] { return !service.requests(localservice::Operation::Configuration).isEmpty(); };
  const bool done = QTest::qWaitFor([&] { return aliveUploaded() && configRequested(); }, 20000);
  app.terminate();
  if (!app.waitForFinished(5000)) app.kill();
  EXPECT_TRUE(done);
  EXPECT_TRUE(aliveUploaded());
  EXPECT_TRUE(configRequested());
  for (const auto& r : service.requests(localservice::Operation::LogUpload))
    EXPECT_TRUE(r.openedBody.startsWith(R"({"device":)")) << r.openedBody.left(80).toStdString();
}
