// The configuration client against the local service: the body that reaches the service
// once the envelope is opened, what each kind of answer leaves in the cache, and the
// service's standard answer reaching every reader.
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QJsonArray>
#include <QTcpServer>

#include "BuildSettings.h"
#include "Core/DeviceIdentity.h"
#include "QN/AppConfigMgr.h"
#include "QN/QNConfigMgr.h"
#include "QN/QNConversionMgr.h"
#include "QN/QNMediationMgr.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Scheduler.h"
#include "platform/foundation/UserDefaults.h"
#include "support/ConfigTestSupport.h"
#include "support/ServiceHarness.h"

namespace {

using localservice::Operation;
using localservice::Reply;

platform::UserDefaults& defaults() { return platform::UserDefaults::standard(); }

// The harness brings up a local service for each test, and requestAndWait drives one whole request
// through it. Several tests also write to shared managers and to the user defaults, so a test sets
// the values it depends on before it makes a request.
class ConfigService : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(h.started);
    // The client holds the server's public key and the app's private key, so the key material must
    // be registered before the first request is built.
    UtilsLogic::setInitConfig(InitCofnig{QString::fromUtf8(BuildSettings::kServiceDomain), TestKeys::server().publicPem,
                                         TestKeys::app().privatePem});
    pointAt(h.service.baseUrl());
  }
  // The environment belongs to the process, not to the fixture. Left set, the variable would send
  // later tests to a service that ended with this one.
  void TearDown() override { qunsetenv("PELLORA_SERVICE_URL"); }
  static void pointAt(const QString& base) { qputenv("PELLORA_SERVICE_URL", base.toUtf8()); }

  // Sends a forced request and waits for its notification; the outcome it carried.
  bool requestAndWait(QNConfigMgr& mgr) {
    // The recorder has to exist before the request is made, or a notification posted early would
    // be lost and the wait below would run to its limit.
    NotificationRecorder notes(kConfigUpdateNotification);
    mgr.requestConfig(QNConfigMgr::VALUE_INT_CONFIG_TYPE_CONFIG, true, "test");
    if (!QTest::qWaitFor([&] { return !notes.posts.empty(); }, 15000)) {
      ADD_FAILURE() << "no config_update_notification";
      return false;
    }
    // The list is not empty here, so front() is valid. A second notification for the same request
    // counts as a failure.
    EXPECT_EQ(notes.posts.size(), 1u);
    return notes.posts.front().value("success").toBool();
  }

  ServiceHarness h;
};

// Port 0 lets the system pick a free port. The probe closes when the function returns, which
// leaves a port number with no listener behind it. A failed listen gives 0.
quint16 deadPort() {
  QTcpServer probe;
  if (!probe.listen(QHostAddress::LocalHost, 0)) return 0;
  return probe.serverPort();
}

}  // namespace

TEST_F(ConfigService, TheOpenedBodyHasItsThirteenMembersOfTheirKinds) {
  EventLogRecorder events;
  QNConversionMgr::shared().mConversionData = {{"status", "Organic"}, {"clicks", 2}};
  setExtendParam("attribution_id", "inst-1");
  // The manager is local and starts with fresh members, but the body it builds still draws on
  // shared state: the conversion data and the extend parameter set above.
  QNConfigMgr mgr;
  ASSERT_TRUE(requestAndWait(mgr));

  const auto sent = h.service.requests(Operation::Configuration);
  ASSERT_EQ(sent.size(), 1);
  EXPECT_TRUE(sent[0].wasEnvelope);
  ASSERT_TRUE(sent[0].opened);
  EXPECT_TRUE(sent[0].path.startsWith("/i0/"));
  // What was logged is what was sent.
  ASSERT_EQ(events.named("config", "request_config").size(), 1u);
  // This compares text with text, so even a different member order or spacing between the logged
  // and the sent body would fail.
  EXPECT_EQ(events.named("config", "request_config")[0].params.value("param").toString(), sent[0].openedBody);

  const QJsonObject body = sent[0].json();
  // QJsonObject::keys() returns sorted names, which is why the list is alphabetical. An extra
  // member fails here just as a missing one does.
  EXPECT_EQ(body.keys(), (QStringList{"abnormal_ad", "conversion", "development", "device", "extend", "hour", "id",
                                      "new", "runtime", "type", "version", "virtual", "vpn"}));
  // Comparing with a QJsonValue checks the kind as well as the value: the text "1" would not equal
  // the number 1.
  EXPECT_EQ(body["version"], QJsonValue(1));
  EXPECT_EQ(body["type"], QJsonValue(0));
  ASSERT_TRUE(body["id"].isString());
  bool digits = false;
  const qint64 id = body["id"].toString().toLongLong(&digits);
  EXPECT_TRUE(digits);
  // The id is the wall clock in milliseconds, sent as text. One minute of tolerance covers a slow
  // run.
  EXPECT_LE(std::llabs(id - platform::Scheduler::shared().wallClockMs()), 60'000);
  EXPECT_EQ(body["new"], QJsonValue(true));
  ASSERT_TRUE(body["hour"].isDouble());
  // The hour is worked out from the id, not from the current time. A request built at 13:59:59
  // still expects 13 when this line runs after 14:00.
  EXPECT_EQ(body["hour"].toInt(), QDateTime::fromMSecsSinceEpoch(id).time().hour());
  EXPECT_EQ(body["development"], QJsonValue(false));
  EXPECT_EQ(body["virtual"], QJsonValue(false));
  EXPECT_EQ(body["abnormal_ad"], QJsonValue(true));
  EXPECT_EQ(body["vpn"], QJsonValue(isVpnOn()));
  EXPECT_EQ(body["conversion"].toObject(),
            QJsonObject({{"data", QJsonObject({{"status", "Organic"}, {"clicks", 2}})}}));
  EXPECT_EQ(body["extend"].toObject().value("attribution_id"), QJsonValue("inst-1"));
  const QJsonObject runtime = body["runtime"].toObject();
  EXPECT_TRUE(runtime["ab_test"].isString());
  EXPECT_EQ(runtime["did"], QJsonValue(deviceId()));
  const QJsonObject device = body["device"].toObject();
  EXPECT_EQ(device["did"], QJsonValue(deviceId()));
  // The member names are left open here; only their kind is fixed, and a failure prints the name.
  for (auto it = device.begin(); it != device.end(); ++it) EXPECT_TRUE(it->isString()) << it.key().toStdString();
}

// What each kind of answer leaves in the cache, in "new" and in the protect time, starting
// from the good configuration of a previous run. Only a JSON object of at most 1 MiB with a
// configuration member of its kind replaces it; the settings file stays small either way.
TEST_F(ConfigService, OnlyAConfigurationObjectWithStatus200ReplacesTheCachedConfiguration) {
  // The cached values 5000 and 42 differ from the fresh 3000 and 7, so each later check can tell
  // which configuration a value came from.
  const QString cached = QStringLiteral(R"({"config":{"config":{"splash_timeout":5000}},"server_time":42})");
  const QJsonObject fresh{{"server_time", 7}, {"config", QJsonObject{{"config", QJsonObject{{"splash_timeout", 3000}}}}}};
  QJsonObject twoMiB = fresh;
  // 2 << 20 is 2,097,152 characters, twice the limit. The rest equals the accepted object, so size
  // alone decides the refusal.
  twoMiB.insert("pad", QString(2 << 20, 'a'));
  const QJsonObject wrongKinds{{"config", "on"},   {"mediation", QJsonArray{1}}, {"ab_test", 5},
                               {"conversion", true}, {"country", QJsonValue()},  {"server_time", "soon"}};
  const QJsonObject onlyServerTime{{"server_time", 9}};
  struct Case {
    const char* name;
    std::optional<Reply> reply;  // none: nobody listens
    bool accepted;
    QJsonObject taken = {};      // what an accepted reply leaves in the cache
  };
  const Case cases[] = {
      {"sealed object", Reply::object(fresh).sealedReply(), true, fresh},
      {"plain object", Reply::object(fresh).plain(), true, fresh},
      {"only server_time", Reply::object(onlyServerTime), true, onlyServerTime},
      {"empty object", Reply::object({}), false},
      {"object of 2 MiB", Reply::object(twoMiB), false},
      {"object without configuration members", Reply::object({{"code", 0}, {"pad", "aaa"}}), false},
      {"members all of the wrong kind", Reply::object(wrongKinds), false},
      {"non-JSON text", Reply::raw("<html><body>Sign in to the Wi-Fi</body></html>"), false},
      {"JSON list", Reply::raw("[1,2]"), false},
      {"empty body", Reply::empty(), false},
      {"HTTP 500 with an object", Reply::object(fresh, 500), false},
      {"no server", std::nullopt, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The stamp lies two protect times back, so an untouched value cannot be confused with one
    // written during this row.
    const qint64 lastGood = platform::Scheduler::shared().wallClockMs() - 2 * QNConfigMgr::CONFIG_PROTECT_TIME;
    // An accepted reply overwrites all three settings, so each row writes them again to start from
    // the same state.
    defaults().set(QNConfigMgr::KEY_CONFIG, cached);
    defaults().set(QNConfigMgr::KEY_REQUEST_NEW, true);
    defaults().set(QNConfigMgr::KEY_LAST_REQUEST_TIME, QVariant::fromValue<qint64>(lastGood));
    QNConfigMgr mgr;
    mgr.mIsConfigLoaded = mgr.parseConfig(defaults().stringForKey(QNConfigMgr::KEY_CONFIG));
    if (c.reply) {
      pointAt(h.service.baseUrl());
      h.service.scriptNext(Operation::Configuration, *c.reply);
    } else {
      pointAt(QStringLiteral("http://127.0.0.1:%1").arg(deadPort()));
    }
    EventLogRecorder events;
    const qint64 before = platform::Scheduler::shared().wallClockMs();

    EXPECT_EQ(requestAndWait(mgr), c.accepted);

    EXPECT_TRUE(mgr.mIsConfigLoaded);
    EXPECT_FALSE(mgr.mIsConfigLoading);
    // An accepted reply is compared as parsed JSON, where member order and spacing do not count.
    // After a refusal the stored text must be unchanged to the character.
    const QString stored = defaults().stringForKey(QNConfigMgr::KEY_CONFIG);
    if (c.accepted)
      EXPECT_EQ(QJsonDocument::fromJson(stored.toUtf8()).object(), c.taken);
    else
      EXPECT_EQ(stored, cached);
    // The limit is 65,536 bytes, so the 2 MiB reply would show here if it were written even though
    // it was refused.
    EXPECT_LT(QFileInfo(defaults().filePath()).size(), 64 << 10);
    EXPECT_EQ(defaults().boolForKey(QNConfigMgr::KEY_REQUEST_NEW), !c.accepted);
    const qint64 last = defaults().integerForKey(QNConfigMgr::KEY_LAST_REQUEST_TIME);
    if (c.accepted)
      EXPECT_GE(last, before);
    else
      EXPECT_EQ(last, lastGood);
    // A member the reply lacks keeps what the cached configuration gave.
    EXPECT_EQ(mgr.mServerTime, c.accepted ? c.taken["server_time"].toInteger() : 42);
    // In the "only server_time" row the time becomes 9 while the splash timeout stays 5000,
    // because that reply brings no "config" member.
    EXPECT_EQ(mgr.mAppConfig.value("config").toMap().value("splash_timeout").toInt(),
              c.accepted && c.taken.contains("config") ? 3000 : 5000);

    const auto done = events.named("config", "request_config_complete");
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0].params.value("success").toBool(), c.accepted);
    EXPECT_EQ(done[0].params.value("exception").toString().isEmpty(), c.accepted);
    EXPECT_LE(done[0].params.value("content").toString().toUtf8().size(), 4096 + 64);
  }
}

TEST_F(ConfigService, TheStandardAnswerReachesEveryReader) {
  platform::Bundle::main().setInfoValueForTesting("CFBundleVersion", "1");  // the service's A/B build
  QNConfigMgr& mgr = QNConfigMgr::shared();
  AppConfigMgr& settings = AppConfigMgr::shared();
  // Loading comes before the recorder is made, so the single reload counted below is the one
  // caused by the reply.
  settings.load();
  NotificationRecorder reloads(kAppConfigUpdateNotification);
  ASSERT_TRUE(requestAndWait(mgr));

  // The placements: the reply's "mediation" object, whose "mediation" member is the list.
  const auto& placements = QNMediationMgr::shared().configMap();
  for (const char* key : {"page_ad_splash", "page_ad_new", "page_ad_inter", "page_ad_reward"})
    EXPECT_TRUE(placements.contains(key)) << key;
  EXPECT_EQ(placements.value("page_ad_splash").show_scene, QStringList{"splash_complete"});
  EXPECT_FALSE(QNConversionMgr::shared().mIsConversionComplete);
  EXPECT_EQ(defaults().stringForKey("ip_country"), "US");
  EXPECT_EQ(commonParams().value("ab_test").toString(), "local_1_0");
  EXPECT_EQ(reloads.posts.size(), 1u);
  EXPECT_TRUE(settings.mConfigBean.main_score_plan);
  EXPECT_EQ(settings.mConfigBean.splash_timeout, 8000.0);

  // The next request carries the tag and "new" false.
  ASSERT_TRUE(requestAndWait(mgr));
  const auto sent = h.service.requests(Operation::Configuration);
  ASSERT_EQ(sent.size(), 2);
  // The tag from the first answer travels back in the second request, and the accepted first
  // answer has switched "new" from true to false.
  EXPECT_EQ(sent[1].json()["runtime"].toObject()["ab_test"], QJsonValue("local_1_0"));
  EXPECT_EQ(sent[1].json()["new"], QJsonValue(false));
}
