// The real program against the local service: its launch writes "alive"/"application" to
// the event log and uploads the log; its advertising and attribution events reach the
// service too.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest/QTest>

#include "localservice/LocalService.h"
#include "support/LogFiles.h"
#include "support/ServiceHarness.h"
#include "support/ProgramEnvironment.h"

namespace {

// Starts the program with a home of its own, pointed at the service.
class Program {
 public:
  explicit Program(const localservice::LocalService& service) {
    EXPECT_TRUE(home_.isValid());
    env_ = programEnvironment();
    env_.insert("HOME", home_.path());
    env_.insert("XDG_CACHE_HOME", home_.filePath("cache"));
    env_.insert("XDG_CONFIG_HOME", home_.filePath("config"));
    env_.insert("XDG_DATA_HOME", home_.filePath("data"));
    env_.insert("QT_QPA_PLATFORM", "offscreen");
    env_.insert("PELLORA_SERVICE_URL", service.baseUrl());
    env_.remove("DBUS_SESSION_BUS_ADDRESS");
  }
  ~Program() {
    app_.terminate();
    if (!app_.waitForFinished(5000)) app_.kill();
  }
  // Settings the program finds at launch, as an earlier run would have left them.
  void setEnvironment(const QString& name, const QString& value) { env_.insert(name, value); }
  void presetDefaults(const QByteArray& json) {
    const QString dir = home_.filePath("config/Pellora/pellora");
    QDir().mkpath(dir);
    QFile f(dir + "/defaults.json");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(json);
  }
  // `keepErrors`: what the program writes to standard error is kept for standardError()
  // instead of passed on.
  bool start(const QStringList& arguments = {}, bool keepErrors = false) {
    app_.setProcessEnvironment(env_);
    app_.setProcessChannelMode(keepErrors ? QProcess::SeparateChannels : QProcess::ForwardedErrorChannel);
    app_.start(QStringLiteral(PELLORA_TEST_BINARY_DIR "/pellora"), arguments);
    return app_.waitForStarted(10000);
  }
  // Ends the program as a quit signal does and returns what it wrote to standard error.
  QString quitAndReadErrors() {
    app_.terminate();
    EXPECT_TRUE(app_.waitForFinished(10000));
    return QString::fromUtf8(app_.readAllStandardError());
  }

 private:
  QTemporaryDir home_;
  QProcessEnvironment env_;
  QProcess app_;
};

// Every event record the service has received so far.
QList<QJsonObject> uploadedRecords(const localservice::LocalService& service) {
  QList<QJsonObject> out;
  for (const auto& r : service.requests(localservice::Operation::LogUpload)) {
    if (!r.opened) continue;
    const logfiles::Upload upload = logfiles::splitUpload(r.openedBody);
    if (upload.wellFormed) out += logfiles::records(upload.fileText.toUtf8());
  }
  return out;
}

}  // namespace

TEST(EndToEnd, LaunchLogsAliveAndUploadsTheLog) {
  // The program holds the build's keys; a service made with defaults holds their halves,
  // unless the build was given keys without them.
  if (const std::string why = missingLocalHalves(); !why.empty()) GTEST_SKIP() << why;
  localservice::LocalService service;
  ASSERT_TRUE(service.start());
  Program app(service);
  ASSERT_TRUE(app.start());

  const auto aliveUploaded = [&] {
    for (const auto& r : service.requests(localservice::Operation::LogUpload))
      if (r.opened && r.openedBody.contains(R"("key1":"alive","key2":"application")")) return true;
    return false;
  };
  const auto configRequested = [&] { return !service.requests(localservice::Operation::Configuration).isEmpty(); };
  const bool done = QTest::qWaitFor([&] { return aliveUploaded() && configRequested(); }, 20000);
  EXPECT_TRUE(done);
  EXPECT_TRUE(aliveUploaded());
  EXPECT_TRUE(configRequested());
  for (const auto& r : service.requests(localservice::Operation::LogUpload))
    EXPECT_TRUE(r.openedBody.startsWith(R"({"device":)")) << r.openedBody.left(80).toStdString();
}

// The mediation service starts, the launch placements of the service's configuration load
// (each load's events share one id and carry a price), and the attribution service's data
// is logged. The splash screen shows the app-open advertisement, which the user closes a
// second later; the splash hands over to the main screen, and the log is uploaded.
TEST(EndToEnd, LaunchUploadsAdvertisingAndAttributionEvents) {
  if (const std::string why = missingLocalHalves(); !why.empty()) GTEST_SKIP() << why;
  localservice::LocalService service;
  ASSERT_TRUE(service.start());
  Program app(service);
  app.presetDefaults(R"({"hasShowGuide": true})");
  app.setEnvironment("PELLORA_AD_CLOSE_AFTER_MS", "1000");
  ASSERT_TRUE(app.start());

  struct Seen {
    bool init = false;
    bool conversion = false;
    QString loadedId;  // a load whose request went up too
    double price = -1;
  } seen;
  const auto look = [&] {
    seen = Seen{};
    QStringList requested;
    QList<QJsonObject> loaded;
    for (const QJsonObject& r : uploadedRecords(service)) {
      const QString key1 = r.value("key1").toString(), key2 = r.value("key2").toString();
      const QJsonObject content = r.value("content").toObject();
      if (key1 == "mediation" && key2 == "init") seen.init = true;
      if (key1 == "mediation" && key2 == "request") requested << content.value("only_id").toString();
      if (key1 == "mediation" && key2 == "loaded") loaded << content;
      if (key1 == "conversion" && key2 == "attribution_conversion" &&
          !content.value("conversionInfo").toString().isEmpty())
        seen.conversion = true;
    }
    for (const QJsonObject& l : loaded) {
      if (!requested.contains(l.value("only_id").toString()) || !l.value("price").isDouble()) continue;
      seen.loadedId = l.value("only_id").toString();
      seen.price = l.value("price").toDouble();
    }
    return seen.init && seen.conversion && !seen.loadedId.isEmpty();
  };
  EXPECT_TRUE(QTest::qWaitFor(look, 30000));
  EXPECT_TRUE(seen.init);
  EXPECT_TRUE(seen.conversion);
  EXPECT_EQ(seen.loadedId.size(), 32);
  EXPECT_GT(seen.price, 0);
}

// What the user asks and the requests' parameters (the device id among them) stay out of
// standard error, which a desktop session keeps in the user's journal, unless asked for.
TEST(EndToEnd, TraceLinesReachStandardErrorOnlyWithVerbose) {
  if (const std::string why = missingLocalHalves(); !why.empty()) GTEST_SKIP() << why;
  localservice::LocalService service;
  ASSERT_TRUE(service.start());
  for (const bool verbose : {false, true}) {
    SCOPED_TRACE(verbose ? "--verbose" : "no option");
    service.clearRequests();
    Program app(service);
    app.setEnvironment("QT_LOGGING_RULES", "");
    app.presetDefaults(R"({"hasShowGuide": true})");
    app.setEnvironment("PELLORA_AD_CLOSE_AFTER_MS", "300");
    ASSERT_TRUE(app.start(verbose ? QStringList{"--verbose"} : QStringList(), true));
    // The main screen asks for the template catalogue.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return !service.requests(localservice::Operation::ArtTemplates).isEmpty(); }, 20000));
    const QString errors = app.quitAndReadErrors();
    EXPECT_EQ(errors.contains("ZTHttp request:"), verbose) << errors.left(2000).toStdString();
    EXPECT_EQ(errors.contains("ZTHttp param:"), verbose);
  }
}
