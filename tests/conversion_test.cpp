// Install attribution: set-up, the starts at activations, what the conversion data forces,
// and when the work ends.
#include <gtest/gtest.h>

#include <QtTest/QTest>

#include "BuildSettings.h"
#include "Core/DeviceIdentity.h"
#include "Core/UtilsHttp.h"
#include "Core/UtilsInstall.h"
#include "QN/QNConfigMgr.h"
#include "QN/QNConversionMgr.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Folders.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/Scheduler.h"
#include "platform/services/Attribution.h"
#include "platform/services/Consent.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "support/ConfigTestSupport.h"
#include "support/ScopedShared.h"
#include "support/ServiceHarness.h"
#include "support/ProgramEnvironment.h"

namespace {

// A configuration already marked complete holds back the conversion data of an install
// that is not new, never the first deliveries of a new one.
TEST(Conversion, ACompleteConversionHoldsBackOnlyAnInstallThatIsNotNew) {
  ServiceHarness h;
  ASSERT_TRUE(h.started);
  UtilsLogic::setInitConfig(InitCofnig{QString::fromUtf8(BuildSettings::kServiceDomain), TestKeys::server().publicPem,
                                       TestKeys::app().privatePem});
  const ScopedEnvironment redirect("PELLORA_SERVICE_URL", h.service.baseUrl().toUtf8());
  // Both bundle values have to be in place before setup(), which configures nothing when one of
  // them is missing.
  platform::Bundle::main().setInfoValueForTesting("AttributionDevKey", "dev-key");
  platform::Bundle::main().setInfoValueForTesting("AppleId", "123456");
  QNConversionMgr& conversion = QNConversionMgr::shared();
  conversion.setup();
  QNConfigMgr& config = QNConfigMgr::shared();

  struct Case {
    const char* name;
    int installState;
    bool requested;
  } cases[] = {{"new install", 0, true}, {"ordinary run", 2, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // setInitConfig ran the check for this fresh home (a new install); a second check is
    // an ordinary run of the same build.
    if (c.installState != 0) UtilsInstall::check();
    ASSERT_EQ(installState(), c.installState);
    // Set again in each row, because the reply to an earlier request can write this flag.
    conversion.mIsConversionComplete = true;
    EventLogRecorder events;
    NotificationRecorder notes(kConfigUpdateNotification);
    platform::Attribution::shared().deliverForTesting(
        platform::Attribution::Outcome::data({{"install_status", "Organic"}}, 0));
    // The delivery is handled through the main queue. Without draining it, the count below could
    // be zero simply because nothing had run yet.
    drainMainQueue();
    const auto requests = events.named("config", "request_config");
    ASSERT_EQ(requests.size(), c.requested ? 1u : 0u);
    if (!c.requested) continue;
    EXPECT_EQ(requests[0].params.value("tag").toString(), "conversion");
    // The request goes to the real local service, so the row waits for its end instead of leaving
    // it running into the next row.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !notes.posts.empty(); }, 15000));
    EXPECT_FALSE(config.mIsConfigLoading);
  }
}

}  // namespace

// ---- the attribution manager on its own, against a held configuration client ----

namespace {

// Keeps the outcomes in order, so a test can check both how often the listeners were told and what
// they were told.
struct CompletionRecorder : IQNConversionMgrListener {
  QList<bool> calls;
  void onConversionComplete(bool success) override { calls << success; }
};

// Q_OBJECT gives the class its own name in Qt's meta-object system; without it Qt would report the
// base class's name. The events log this screen as "Pellora.PageScreen". The moc include at the
// end of the file belongs to this macro.
class PageScreen : public platform::ViewController {
  Q_OBJECT
};

// The fake poster holds each request until the test answers it by index, so a test decides when a
// request ends. The members are declared in order of dependence: the poster is handed to the
// configuration client, which is handed to the conversion manager.
class Attribution : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::Attribution::shared().resetForTesting();
    platform::TrackingAuthorization::shared().resetForTesting();
    // With the tracking question already settled, a start does not wait for an answer. The test
    // about that wait resets this state itself.
    platform::TrackingAuthorization::shared().setStatusForTesting(platform::TrackingAuthorization::Status::Denied);
    platform::Bundle::main().setInfoValueForTesting("AttributionDevKey", "dev-key");
    platform::Bundle::main().setInfoValueForTesting("AppleId", "123456");
    conversion.addListener(&listener);
  }
  // The listener is declared last and so is destroyed before the manager. Removing it here keeps
  // the manager from holding a pointer to a dead object.
  void TearDown() override { conversion.removeListener(&listener); }
  // The install state of this process: the first check is a new install, the next ones
  // ordinary runs.
  static void installStateShallBe(int state) {
    // The state only moves forward: the first check gives 0, a further one gives 2. A test that
    // asks for 0 therefore needs a process in which no second check has run.
    if (installState() < 0) UtilsInstall::check();
    if (state != 0 && installState() == 0) UtilsInstall::check();
    ASSERT_EQ(installState(), state);
  }
  QStringList conversionEvents() { return events.names("conversion"); }
  // Gives the parameters of the latest such event. When there is none, the empty map makes the
  // caller's comparison fail instead of reading past the end.
  QVariantMap last(const QString& key2) {
    const auto found = events.named("conversion", key2);
    return found.empty() ? QVariantMap{} : found.back().params;
  }
  void answer(size_t i) { poster.answer(i, FakePoster::ok(R"({"conversion":{"conversion_complete":true}})")); }

  platform::ScopedVirtualTime time;
  EventLogRecorder events;
  FakePoster poster;
  QNConfigMgr config{poster.poster()};
  QNConversionMgr conversion{&config};
  CompletionRecorder listener;
};

TEST_F(Attribution, WithoutBothKeysNothingIsSetUpOrStarted) {
  struct Case {
    const char* name;
    QJsonValue devKey;
    // The last row holds the same digits as a valid store id, but as a number, and is refused for
    // its kind.
    QJsonValue appleId;
  } cases[] = {{"no developer key", QJsonValue::Undefined, "123456"},
               {"empty store id", "dev-key", ""},
               {"store id not text", "dev-key", 123456}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    platform::Attribution::shared().resetForTesting();
    platform::Bundle::main().setInfoValueForTesting("AttributionDevKey", c.devKey);
    platform::Bundle::main().setInfoValueForTesting("AppleId", c.appleId);
    // Only this manager is set up. The fixture's own never is, so an event seen here could come
    // from no other manager.
    QNConversionMgr fresh(&config);
    fresh.setup();
    platform::NotificationCenter::defaultCenter().post(platform::Notifications::kDidBecomeActive);
    // This wait is in real time, because an activation leads to a start through the event loop. It
    // gives an unwanted start the chance to show itself.
    QTest::qWait(50);
    EXPECT_EQ(conversionEvents(), QStringList{});
    EXPECT_EQ(platform::Attribution::shared().calls(), QStringList{});
  }
}

TEST_F(Attribution, SetUpConfiguresTheServiceOnce) {
  conversion.setup();
  conversion.setup();
  EXPECT_EQ(conversionEvents(), QStringList{"conversion/attribution_init"});
  const QStringList calls = platform::Attribution::shared().calls();
  EXPECT_EQ(calls.filter("setDevKey").size(), 1);
  EXPECT_TRUE(calls.contains("setAppleAppID:123456"));
  EXPECT_TRUE(calls.contains("setCustomerUserID:" + deviceId()));
  // The id goes to two places, the extend parameters of configuration requests and the service's
  // own stored value, and the two must agree.
  const QString id = extendParams().value("attribution_id").toString();
  EXPECT_FALSE(id.isEmpty());
  EXPECT_EQ(id, platform::Attribution::shared().attributionUserId());  // kept for the install
  // What a quit (or the background) writes holds it for the next run.
  platform::UserDefaults::synchronizeAll();
  // A second defaults object reads the file itself, so the check does not lean on values held in
  // memory. The file has to be written out first.
  platform::UserDefaults nextRun(platform::Folders::settings() + QStringLiteral("/services.json"));
  EXPECT_EQ(nextRun.stringForKey(QStringLiteral("attributionUserId")), id);
}

TEST_F(Attribution, EachActivationWithAPathStartsTheService) {
  conversion.setup();
  for (int i = 0; i < 2; ++i)
    platform::NotificationCenter::defaultCenter().post(platform::Notifications::kDidBecomeActive);
  // Posting the activation does not start the service at once, so the test processes events until
  // both starts have been logged.
  EXPECT_TRUE(processEventsUntil([&] { return events.named("conversion", "attribution_start").size() == 2; }));
  // The counter follows deliveries, not starts: after two starts without data it is still 0.
  EXPECT_EQ(last("attribution_start"), (QVariantMap{{"conversionTimes", 0}}));
  EXPECT_EQ(platform::Attribution::shared().calls().filter("waitForTrackingAuthorization:60").size(), 2);
  EXPECT_TRUE(conversion.mHasStart);
}

TEST_F(Attribution, DataDuringARequestIsOwedAForcedRequestAtItsEnd) {
  platform::Window window;
  window.setRootViewController(new PageScreen);
  window.makeKeyAndVisible();
  conversion.setup();
  // The poster does not answer by itself, so this request stays open and the client stays in its
  // loading state until the test replies.
  config.requestConfig(0, true, "initttt");
  ASSERT_TRUE(config.mIsConfigLoading);
  // The second that passes before the start shows where the duration is counted from: the event
  // below says 250, not 1250.
  time.scheduler.advance(1'000);
  platform::Attribution::shared().queueOutcome(
      platform::Attribution::Outcome::data({{"install_status", "Non-organic"}, {"campaign", "spring"}}, 250));
  conversion.start();
  time.scheduler.advance(250);
  // While another request is loading, the delivery logs need_request_config where an idle client
  // would lead to request_config.
  EXPECT_EQ(conversionEvents(), (QStringList{"conversion/attribution_init", "conversion/attribution_start",
                                             "conversion/attribution_conversion", "conversion/need_request_config"}));
  // The delivery is counted before it is logged, so the first one says 1. The map sorts its keys,
  // which puts "campaign" ahead of "install_status" in the text.
  const QVariantMap content{{"duration", qint64(250)},
                            {"conversionInfo", R"({"campaign":"spring","install_status":"Non-organic"})"},
                            {"conversionTimes", 1},
                            {"page", "Pellora.PageScreen"}};
  EXPECT_EQ(last("attribution_conversion"), content);
  EXPECT_EQ(last("need_request_config"), content);
  EXPECT_EQ(conversion.mConversionData, (QVariantMap{{"install_status", "Non-organic"}, {"campaign", "spring"}}));
  EXPECT_TRUE(conversion.mIsNeedRequestConfig);
  // Still one: the data does not cause a second request alongside the open one.
  ASSERT_EQ(poster.count(), 1);

  // The owed request goes out within this call, with no advance of the clock, and a failed first
  // request does not cancel it.
  poster.answer(0, FakePoster::offline());  // whatever the outcome
  ASSERT_EQ(poster.count(), 2);
  EXPECT_EQ(events.named("config", "request_config").back().params.value("tag"), "conversion");
  EXPECT_FALSE(conversion.mIsNeedRequestConfig);
  EXPECT_TRUE(conversion.mIsConversionRequestConfig);
}

// Replies call the conversion complete; an organic new install still sends its data twice.
TEST_F(Attribution, AnOrganicNewInstallGoesTwoRoundsThenStops) {
  installStateShallBe(0);
  conversion.setup();
  // The flag is set from the beginning, so the first delivery already shows that a new install is
  // not held back by it.
  conversion.mIsConversionComplete = true;
  // One outcome for each start. Only the first start is made by the test; the second follows from
  // the answer to the first request.
  for (int i = 0; i < 2; ++i)
    platform::Attribution::shared().queueOutcome(platform::Attribution::Outcome::data({{"install_status", "Organic"}}, 100));
  conversion.start();
  time.scheduler.advance(100);
  ASSERT_EQ(poster.count(), 1);
  answer(0);
  time.scheduler.advance(100);  // the second start delivers again
  ASSERT_EQ(poster.count(), 2);
  answer(1);
  // The second reply still has work due at the current time, and the listeners' last call is
  // checked below.
  time.scheduler.advance(0);
  // The second start is logged before the completion of the first request. A change that swaps the
  // two steps fails here.
  EXPECT_EQ(conversionEvents(),
            (QStringList{"conversion/attribution_init", "conversion/attribution_start",
                         "conversion/attribution_conversion", "conversion/request_config",
                         "conversion/attribution_start", "conversion/request_config_complete",
                         "conversion/attribution_conversion", "conversion/request_config",
                         "conversion/request_config_complete"}));
  // One delivery has happened by the second start, so it carries 1, and the delivery that follows
  // carries 2.
  EXPECT_EQ(events.named("conversion", "attribution_start")[1].params, (QVariantMap{{"conversionTimes", 1}}));
  EXPECT_EQ(last("attribution_conversion").value("conversionTimes"), 2);
  EXPECT_EQ(listener.calls, (QList<bool>{true, true}));
  EXPECT_TRUE(conversion.mIsConversionRequestConfig);

  // Done: neither activations nor configuration requests reach it any more.
  platform::NotificationCenter::defaultCenter().post(platform::Notifications::kDidBecomeActive);
  // This request comes from the test, not from the manager. It is the third one, hence index 2 for
  // its answer.
  config.requestConfig(0, true, "forre");
  poster.answer(2, FakePoster::ok("{}"));
  // Late work could arrive through the event loop or through the virtual clock, so both get time
  // before the counts are checked again.
  QTest::qWait(100);
  time.scheduler.advance(1'000);
  EXPECT_EQ(events.named("conversion", "attribution_start").size(), 2u);
  EXPECT_EQ(events.named("conversion", "request_config_complete").size(), 2u);
}

TEST_F(Attribution, ACompleteConversionOfAnInstallThatIsNotNewOnlyTellsTheListeners) {
  installStateShallBe(2);
  conversion.setup();
  conversion.mIsConversionComplete = true;
  platform::Attribution::shared().deliverForTesting(platform::Attribution::Outcome::data({{"install_status", "Organic"}}, 0));
  time.scheduler.advance(0);
  // There is no attribution_start in the list, because the data is delivered directly and no start
  // was made.
  EXPECT_EQ(conversionEvents(), (QStringList{"conversion/attribution_init", "conversion/attribution_conversion"}));
  EXPECT_EQ(poster.count(), 0);
  EXPECT_EQ(listener.calls, QList<bool>{true});
}

TEST_F(Attribution, AThirdDeliveryIsTreatedAsForAnInstallThatIsNotNew) {
  installStateShallBe(0);
  conversion.setup();
  conversion.mIsConversionComplete = true;
  // With the counter at 2, the next delivery becomes the third. The exception for new installs
  // covers the first two only.
  conversion.conversionTimes = 2;
  platform::Attribution::shared().deliverForTesting(platform::Attribution::Outcome::data({{"install_status", "Organic"}}, 0));
  time.scheduler.advance(0);
  EXPECT_EQ(poster.count(), 0);
  EXPECT_EQ(listener.calls, QList<bool>{true});
  // Not complete: the third delivery still forces a request.
  conversion.mIsConversionComplete = false;
  // Empty data replaces what was held before instead of being merged into it. With no
  // "install_status" left, the install is not organic.
  platform::Attribution::shared().deliverForTesting(platform::Attribution::Outcome::data({}, 0));
  time.scheduler.advance(0);
  EXPECT_EQ(poster.count(), 1);
  EXPECT_EQ(conversion.mConversionData, QVariantMap{});
  EXPECT_FALSE(conversion.isOrganic());
}

TEST_F(Attribution, AFailureIsLoggedAndReported) {
  conversion.setup();
  platform::Attribution::shared().queueOutcome(platform::Attribution::Outcome::failure("The network is down.", 100));
  conversion.start();
  time.scheduler.advance(100);
  EXPECT_EQ(last("fail"), (QVariantMap{{"err", "The network is down."}}));
  // A failure brings no data to send, so it makes no request; the listeners still hear about it,
  // with false.
  EXPECT_EQ(poster.count(), 0);
  EXPECT_EQ(listener.calls, QList<bool>{false});
}

TEST_F(Attribution, AStartWaitsForTheTrackingAnswerOrTheLimit) {
  conversion.setup();
  for (const bool answered : {true, false}) {
    SCOPED_TRACE(answered ? "answered" : "limit");
    // Undoes the denied state from SetUp, so that the start has an answer to wait for.
    platform::TrackingAuthorization::shared().resetForTesting();
    // Both rows share one recorder, so each row measures the growth from this count.
    const size_t before = events.named("conversion", "attribution_conversion").size();
    conversion.start();
    time.scheduler.advance(30'000);
    if (answered) platform::TrackingAuthorization::shared().requestAuthorization(nullptr, {});
    // Answered at 30,000 ms, the data is due 200 ms later, at 30,200. Unanswered, the start waits
    // out its 60 seconds and the data is due at 60,200: 30,000 + 30,199 + 1. The split into a long
    // step and a last millisecond pins the moment exactly.
    time.scheduler.advance(answered ? 199 : 30'199);  // then the service's own 200 ms
    EXPECT_EQ(events.named("conversion", "attribution_conversion").size(), before);
    time.scheduler.advance(1);
    EXPECT_EQ(events.named("conversion", "attribution_conversion").size(), before + 1);
  }
}

TEST(InstallStatus, OnlyTheTextOrganicIsOrganic) {
  FakePoster poster;
  QNConfigMgr config(poster.poster());
  QNConversionMgr conversion(&config);
  struct Case {
    QVariant status;
    bool organic;
  } cases[] = {{"Organic", true}, {"organic", false}, {"Non-organic", false}, {true, false}, {QVariant(), false}};
  for (const Case& c : cases) {
    // An invalid status stands for data without the key, so that row gets an empty map and not a
    // key with an empty value.
    conversion.mConversionData = c.status.isValid() ? QVariantMap{{"install_status", c.status}} : QVariantMap{};
    EXPECT_EQ(conversion.isOrganic(), c.organic) << c.status.toString().toStdString();
  }
}

}  // namespace

#include "conversion_test.moc"
