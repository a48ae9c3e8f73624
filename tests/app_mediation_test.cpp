// The mediation manager: placements read from the configuration, the refusals of requests
// and shows in their order with their trigger records, the service start, and the
// interstitial sequence of the screens.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QRegularExpression>

#include "Core/UtilsLog.h"
#include "QN/QNMediationMgr.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Scheduler.h"
#include "platform/services/AdNetwork.h"
#include "support/ConfigTestSupport.h"
#include "support/DrainEvents.h"
#include "support/MediationTestSupport.h"

namespace {

using platform::AdNetwork;
using Outcome = platform::AdNetwork::LoadOutcome;

// Keeps what the event log writes while it lives: the message text of each mediation trigger and
// the whole parameter map of each mediation init. The sink captures this object's address, so the
// destructor has to take it out again; left in place, it would write into a destroyed object on
// the next log call.
struct Triggers {
  Triggers() {
    UtilsLog::setSinkForTesting([this](const QString& a, const QString& b, const QVariantMap& p) {
      if (a == "mediation" && b == "trigger") messages << p.value("message").toString();
      if (a == "mediation" && b == "init") inits << p;
    });
  }
  ~Triggers() { UtilsLog::setSinkForTesting(nullptr); }
  QStringList messages;
  QList<QVariantMap> inits;
};

// Counts how often the manager reports a finished start. The callback holds this object's address,
// and the tests register the listener by pointer, so it is used in place and not copied: a copy's
// callback would still count into the original.
struct CountingListener : SimpleMediationListener {
  CountingListener() {
    onInitCompelteDelete = [this] { ++inits; };
  }
  int inits = 0;
};

// Two parsers read the same text with different strictness. adFormat tells an unrecognised text
// (nullopt) from the literal "unknown", which is a format of its own, while adFormatFromText folds
// both into UNKNOWN. Matching is exact, so a capital letter or a leading space is enough to miss.
TEST(MediationTypes, AdFormatParsesOnlyTheExactRawTexts) {
  struct Case {
    const char* text;
    std::optional<AD_FORMAT> format;
  } cases[] = {{"splash", AD_FORMAT::SPLASH},
               {"banner", AD_FORMAT::BANNER},
               {"native", AD_FORMAT::NATIVE},
               {"interstitial", AD_FORMAT::INTERSTITIAL},
               {"rewarded_video", AD_FORMAT::REWARDED_VIDEO},
               {"unknown", AD_FORMAT::UNKNOWN},
               {"Interstitial", std::nullopt},
               {"", std::nullopt},
               {" splash", std::nullopt}};
  for (const Case& c : cases) {
    EXPECT_EQ(adFormat(c.text), c.format) << c.text;
    EXPECT_EQ(adFormatFromText(c.text), c.format.value_or(AD_FORMAT::UNKNOWN)) << c.text;
  }
  EXPECT_EQ(adFormatCaseName(AD_FORMAT::UNKNOWN), "UNKNOWN");
  EXPECT_EQ(adFormatCaseName(AD_FORMAT::REWARDED_VIDEO), "REWARDED_VIDEO");
}

TEST(MediationTypes, PlatformNamesAreFixedLowerCaseWordsAndTheListIsEntriesOneToThirteen) {
  EXPECT_EQ(mediationPlatformName(0), "meridian");
  EXPECT_EQ(mediationPlatformName(3), "meridianads");
  EXPECT_EQ(mediationPlatformName(14), "unknown");
  // Numbers past the last entry, 14, take the name of entry 1 and not "unknown"; 255 checks the
  // top of the quint8 range.
  EXPECT_EQ(mediationPlatformName(15), mediationPlatformName(1));
  EXPECT_EQ(mediationPlatformName(255), mediationPlatformName(1));
  ASSERT_EQ(platformList().size(), 13);
  QStringList all;
  for (int i = 0; i <= 14; ++i) {
    const QString name = mediationPlatformName(quint8(i));
    EXPECT_TRUE(QRegularExpression("^[a-z_]+$").match(name).hasMatch()) << name.toStdString();
    if (i >= 1 && i <= 13) {
      // The list leaves out entries 0 and 14, so its index runs one behind the platform number:
      // number 1 is at index 0 and number 13 at index 12.
      EXPECT_EQ(platformList().at(i - 1), name);
    }
    all << name;
  }
  // All fifteen names, 0 to 14, must differ; a name used twice would leave fewer than 15 here.
  all.removeDuplicates();
  EXPECT_EQ(all.size(), 15);
}

TEST(Mediation, StartIsReportedLaterToEveryListener) {
  Triggers t;
  platform::AdNetwork::shared().resetForTesting();
  QNMediationMgr mgr;
  CountingListener a, b;
  mgr.addListener(&a);
  // Adding the same listener again must not make it hear twice, which is why a.inits is expected
  // to be 1 after the queue has run.
  mgr.addListener(&a);
  mgr.addListener(&b);
  mgr.initSdk();
  EXPECT_EQ(a.inits, 0);  // never inside the call that started it
  drainMainQueue();
  EXPECT_EQ(a.inits, 1);
  EXPECT_EQ(b.inits, 1);
  ASSERT_EQ(t.inits.size(), 1);
  EXPECT_EQ(t.inits[0].value("platform").toString(), mediationPlatformName(0));
}

// With the key absent, initSdk ends without a start: no listener call, no init record, and the
// manager still counts as not started after the queue has been drained.
TEST(Mediation, NoSdkKeyMeansNoStart) {
  Triggers t;
  platform::AdNetwork::shared().resetForTesting();
  platform::Bundle::main().setInfoValueForTesting("MediationSdkKey", QJsonValue::Undefined);
  QNMediationMgr mgr;
  CountingListener a;
  mgr.addListener(&a);
  mgr.initSdk();
  drainMainQueue();
  EXPECT_EQ(a.inits, 0);
  EXPECT_FALSE(mgr.isSdkInitialized());
  EXPECT_TRUE(t.inits.isEmpty());
}

// Loading status is kept for each placement key, but listeners are kept for each ad unit. When "b"
// takes over the shared unit, "a" has lost its listener and only the request's own 10-second
// deadline can release it; if the deadline depended on the listener, "a" would stay refused as
// loading.
TEST(Mediation, ALoadWhoseListenerWasReplacedStillTimesOut) {
  platform::ScopedVirtualTime time;
  platform::AdNetwork::shared().resetForTesting();
  platform::AdNetwork::shared().script().defaultLoad.delayMs = 60'000;  // the network never answers in time
  // Starts the network directly, without the manager's initSdk, because requestAd refuses every
  // request until the network has started.
  platform::AdNetwork::shared().initialize({"key", {}}, nullptr, {});
  drainMainQueue();
  QNMediationMgr mgr;
  // Two placements on one ad unit: the second request replaces the first one's listener.
  mgr.setConfig({{"mediation", QVariantList{placement("a", "interstitial", "shared-unit"),
                                            placement("b", "interstitial", "shared-unit")}}});
  ASSERT_TRUE(mgr.requestAd("a", "application"));
  ASSERT_TRUE(mgr.requestAd("b", "application"));
  EXPECT_FALSE(mgr.requestAd("a", "application"));  // still loading
  time.scheduler.advance(10'000);
  EXPECT_TRUE(mgr.requestAd("a", "application"));  // the deadline freed it
}

// ---- placements ----

TEST(Placements, MapperFillsDefaultsForMissingKeysAndWrongTypes) {
  struct Case {
    const char* name;
    QVariantMap json;
    MediationItem expected;
  };
  // The three expected results: every field set, only the key set with everything else at its
  // default, and every field set but the key. Comparing with a default-built item keeps the cases
  // right if a default changes.
  MediationItem full;
  full.type = "full";
  full.key = "k";
  full.request_scene = {"a", "b"};
  full.show_scene = {"c"};
  full.mediation.mediation_ad = MediationAd{"mediation", 1.5, "exact", "banner", "p", "unit", "banner"};
  const QVariantMap fullAd{{"platform_type", "mediation"}, {"price", 1.5}, {"price_precision", "exact"},
                           {"format", "banner"}, {"platform", "p"}, {"id", "unit"}, {"banner_size", "banner"}};
  MediationItem keyOnly;
  keyOnly.key = "k";
  MediationItem noKey = full;
  noKey.key = "";

  // A value of the wrong type counts as missing and is not converted: the price "1.5" given as
  // text leaves the default price. A list with one wrong element is dropped whole, so show_scene
  // of "c" and 4 gives the default list, not just "c". A missing key does not make the mapper
  // reject the item.
  const Case cases[] = {
      {"every field", {{"type", "full"}, {"key", "k"}, {"request_scene", QVariantList{"a", "b"}},
                       {"show_scene", QVariantList{"c"}}, {"mediation", QVariantMap{{"mediation_ad", fullAd}}}},
       full},
      {"no mediation", {{"key", "k"}}, keyOnly},
      {"no mediation_ad", {{"key", "k"}, {"mediation", QVariantMap{{"other", 1}}}}, keyOnly},
      {"mediation_ad a list", {{"key", "k"}, {"mediation", QVariantMap{{"mediation_ad", QVariantList{fullAd}}}}}, keyOnly},
      {"no key", {{"type", "full"}, {"request_scene", QVariantList{"a", "b"}}, {"show_scene", QVariantList{"c"}},
                  {"mediation", QVariantMap{{"mediation_ad", fullAd}}}},
       noKey},
      {"wrong types", {{"type", 3}, {"key", "k"}, {"request_scene", "a"}, {"show_scene", QVariantList{"c", 4}},
                       {"mediation", QVariantMap{{"mediation_ad", QVariantMap{{"price", "1.5"}, {"format", true},
                                                                              {"id", 12}, {"banner_size", QVariantList{}}}}}}},
       keyOnly},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const MediationItem item = MediationItem::fromJson(c.json);
    EXPECT_EQ(item.type, c.expected.type);
    EXPECT_EQ(item.key, c.expected.key);
    EXPECT_EQ(item.request_scene, c.expected.request_scene);
    EXPECT_EQ(item.show_scene, c.expected.show_scene);
    const MediationAd& a = item.mediation.mediation_ad;
    const MediationAd& e = c.expected.mediation.mediation_ad;
    EXPECT_EQ(a.platform_type, e.platform_type);
    EXPECT_EQ(a.price, e.price);
    EXPECT_EQ(a.price_precision, e.price_precision);
    EXPECT_EQ(a.format, e.format);
    EXPECT_EQ(a.platform, e.platform);
    EXPECT_EQ(a.id, e.id);
    EXPECT_EQ(a.banner_size, e.banner_size);
  }
  // Integers read as prices too.
  EXPECT_EQ(MediationAd::fromJson({{"price", qlonglong(2)}}).price, 2.0);
}

// Each setConfig call adds to the placements already held. Within the first list the later "a"
// wins (u2), the second call replaces "b" (u4), and an object without a key is stored under the
// empty key. The plain text entry and the three ignored maps add nothing, which leaves three
// entries.
TEST(Placements, ListsMergeTheLastEntryOfAKeyWinsAndNothingIsForgotten) {
  QNMediationMgr mgr;
  mgr.setConfig({{"mediation", QVariantList{placement("a", "banner", "u1"), placement("a", "native", "u2"),
                                            placement("b", "splash", "u3"), QVariant("not an object"),
                                            QVariantMap{{"type", "keyless"}}}}});
  mgr.setConfig({{"mediation", QVariantList{placement("b", "interstitial", "u4")}}});
  for (const QVariantMap& ignored : {QVariantMap{}, QVariantMap{{"mediation", "not a list"}},
                                     QVariantMap{{"other", QVariantList{placement("c", "banner", "u5")}}}})
    mgr.setConfig(ignored);
  EXPECT_EQ(mgr.mConfigMap.value("a").mediation.mediation_ad.id, "u2");
  EXPECT_EQ(mgr.mConfigMap.value("b").mediation.mediation_ad.id, "u4");
  EXPECT_EQ(mgr.mConfigMap.value("").type, "keyless");
  EXPECT_FALSE(mgr.mConfigMap.contains("c"));
  EXPECT_EQ(mgr.mConfigMap.size(), 3);
}

// The manager, virtual clock, event recorder and listener record that the TEST_F bodies use as
// mgr, time, events and heard come from the fixture base, so each test gets its own set.
class MediationTest : public ::testing::Test, public MediationFixture {};

TEST_F(MediationTest, BannerSizeChoosesTheViewAndOnlyBannerIsTheStandardOne) {
  struct Case {
    const char* bannerSize;  // nullptr: key absent
    platform::AdFormat view;
  } cases[] = {{nullptr, platform::AdFormat::MRec},
               {"", platform::AdFormat::MRec},
               {"mrec", platform::AdFormat::MRec},
               {"Banner", platform::AdFormat::MRec},
               {"banner", platform::AdFormat::Banner}};
  // Each case gets its own key and ad unit. With a shared key, the second case's request would be
  // refused because the first one's load is still under way.
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bannerSize ? c.bannerSize : "(absent)");
    const QString key = QStringLiteral("banner%1").arg(n);
    const QString unit = QStringLiteral("unit%1").arg(n++);
    QVariantMap p = placement(key, "banner", unit);
    if (c.bannerSize) {
      // toMap returns copies, so the changed ad map has to be written back level by level, from
      // the inside out, before the placement carries the new size.
      QVariantMap m = p["mediation"].toMap();
      QVariantMap ad = m["mediation_ad"].toMap();
      ad["banner_size"] = c.bannerSize;
      m["mediation_ad"] = ad;
      p["mediation"] = m;
    }
    mgr.setConfig({{"mediation", QVariantList{p}}});
    ASSERT_TRUE(mgr.requestAd(key, "application"));
    // The view exists as soon as its load starts.
    auto* view = qobject_cast<platform::AdView*>(mgr.mListenerMap.value(unit)->mAdCache->mAdObject.get());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->format(), c.view);
    EXPECT_EQ(view->size(), c.view == platform::AdFormat::MRec ? QSize(300, 250) : QSize(320, 50));
  }
}

// ---- requests and shows ----

TEST_F(MediationTest, RequestsAreRefusedInOrderWithTheirTriggerRecords) {
  AdNetwork::shared().resetForTesting();  // not started
  // The slow fill keeps "inter" loading long enough for the repeated request to be refused as "is
  // loading".
  AdNetwork::shared().script().defaultLoad = Outcome::fill(60'000);
  mgr.setConfig({{"mediation", QVariantList{placement("inter", "interstitial", "u1"),
                                            placement("capital", "Interstitial", "u2"),
                                            placement("unknown", "unknown", "u3"),
                                            placement("noscene", "interstitial", "u4", {}, {"main"})}}});
  EXPECT_FALSE(mgr.requestAd("inter", "application"));  // configured, but the service is not started
  startNetwork();
  EXPECT_FALSE(mgr.requestAd("nope", "application"));
  EXPECT_FALSE(mgr.requestAd("inter", "Application"));
  EXPECT_FALSE(mgr.requestAd("noscene", "application"));
  EXPECT_FALSE(mgr.requestAd("capital", "application"));
  EXPECT_FALSE(mgr.requestAd("unknown", "application"));
  EXPECT_TRUE(mgr.requestAd("inter", "application"));
  EXPECT_FALSE(mgr.requestAd("inter", "application"));
  // The deadline at 10 s ends the loading status, yet the fill that arrives at 60 s still goes
  // into the cache. The next request is therefore refused as "is loaded" and not accepted as a
  // fresh load.
  time.scheduler.advance(60'000);  // timed out at 10 s, cached at 60 s
  EXPECT_FALSE(mgr.requestAd("inter", "application"));

  const auto triggers = events.named("mediation", "trigger");
  // One message for each refusal, in the order of the calls above. The checks run from service
  // start to key, request scene, format, and then loading or cached state. "Interstitial" with a
  // capital reads as UNKNOWN, so it gets the same message as the literal "unknown".
  const QStringList expected{"sdk not init",
                             "dont support key:nope",
                             "dont support request scene:Application",
                             "dont support request scene:application",
                             "unknown format:UNKNOWN",
                             "unknown format:UNKNOWN",
                             "is loading",
                             "is loaded"};
  // Has to stop the test on a mismatch, since the loop below indexes triggers by the expected
  // count.
  ASSERT_EQ(triggers.size(), size_t(expected.size()));
  const QStringList keys{"inter", "nope", "inter", "noscene", "capital", "unknown", "inter", "inter"};
  for (int i = 0; i < expected.size(); ++i) {
    const QVariantMap& p = triggers[i].params;
    EXPECT_EQ(p.value("message").toString(), expected[i]);
    EXPECT_EQ(p.value("action"), "request");
    EXPECT_EQ(p.value("key").toString(), keys[i]);
    EXPECT_EQ(p.value("success"), false);
    EXPECT_TRUE(QRegularExpression("^[0-9a-f]{32}$").match(p.value("request_id").toString()).hasMatch());
    // Exactly message, action, key, success and request_id; an added field would fail here.
    EXPECT_EQ(p.size(), 5);
  }
  // An accepted request writes no trigger record.
  EXPECT_EQ(events.named("mediation", "request").size(), 1u);
}

// Walks a show through its outcomes. A refusal for an empty cache or an unlisted scene changes
// nothing, while a show that gets past both checks takes the ad out of the cache, even for banner
// and native, where it then returns false.
TEST_F(MediationTest, ShowOutcomes) {
  mgr.setConfig({{"mediation", QVariantList{placement("inter", "interstitial", "ui"),
                                            placement("banner", "banner", "ub"),
                                            placement("native", "native", "un")}}});
  // Nothing cached, and a key no configuration has listed.
  EXPECT_FALSE(mgr.showAd("inter", "main"));
  EXPECT_FALSE(mgr.showAd("never", "main"));
  for (const char* key : {"inter", "banner", "native"}) ASSERT_TRUE(mgr.requestAd(key, "application"));
  time.scheduler.advance(300);
  for (const char* key : {"inter", "banner", "native"}) EXPECT_TRUE(mgr.isAdReady(key)) << key;

  // A scene the placement does not list keeps the cache.
  EXPECT_FALSE(mgr.showAd("inter", "main_click"));
  EXPECT_TRUE(mgr.isAdReady("inter"));
  // Banner and native: taken out, never shown.
  EXPECT_FALSE(mgr.showAd("banner", "main"));
  EXPECT_FALSE(mgr.showAd("native", "main"));
  EXPECT_FALSE(mgr.isAdReady("banner"));
  EXPECT_FALSE(mgr.isAdReady("native"));
  EXPECT_TRUE(mgr.showAd("inter", "main"));
  EXPECT_EQ(AdNetwork::shared().showingAdUnit(), "ui");
  EXPECT_FALSE(mgr.isAdReady("inter"));

  QList<QVariantMap> shows;
  for (const auto& e : events.named("mediation", "trigger")) shows << e.params;
  ASSERT_EQ(shows.size(), 6);
  // Rows follow the six showAd calls: inter and never without a cache, inter with an unlisted
  // scene, banner, native, and inter at last. Banner and native leave the message empty just as
  // the successful show does, so only the success flag tells them apart.
  const QStringList messages{"no cache", "no cache", "dont support scene main_click", "", "", ""};
  const QList<bool> success{false, false, false, false, false, true};
  for (int i = 0; i < shows.size(); ++i) {
    EXPECT_EQ(shows[i].value("action"), "impression");
    EXPECT_EQ(shows[i].value("message").toString(), messages[i]) << i;
    EXPECT_EQ(shows[i].value("success").toBool(), success[i]) << i;
    EXPECT_TRUE(shows[i].contains("show_id"));
    EXPECT_FALSE(shows[i].contains("request_id"));
  }
  // The scene is remembered once the ad is taken from the cache, so banner has one too although it
  // was never shown.
  EXPECT_EQ(mgr.mShowSceneMap.value("inter"), "main");
  EXPECT_EQ(mgr.mShowSceneMap.value("banner"), "main");
}

// An expired ad still sits in the manager's hands, but it counts as absent everywhere: the show
// reports "no cache", and the new request is accepted where a valid cached ad would have it
// refused as "is loaded".
TEST_F(MediationTest, AnExpiredAppOpenAdIsNotReadyAndIsLoadedAfresh) {
  mgr.setConfig({{"mediation", QVariantList{placement("splash", "splash", "us")}}});
  ASSERT_TRUE(mgr.requestAd("splash", "application"));
  time.scheduler.advance(300);
  ASSERT_TRUE(mgr.isAdReady("splash"));
  AdNetwork::shared().expire("us");
  EXPECT_FALSE(mgr.isAdReady("splash"));
  EXPECT_FALSE(mgr.showAd("splash", "main"));
  EXPECT_TRUE(mgr.requestAd("splash", "application"));
  time.scheduler.advance(300);
  EXPECT_TRUE(mgr.showAd("splash", "main"));
  EXPECT_EQ(AdNetwork::shared().loadCount("us"), 2);
  const auto triggers = events.named("mediation", "trigger");
  ASSERT_EQ(triggers.size(), 2u);
  EXPECT_EQ(triggers[0].params.value("message"), "no cache");
  EXPECT_EQ(triggers[1].params.value("success"), true);
}

// showInter makes two requests and then one show. With an empty cache the first request is
// accepted and writes no trigger, so only the second's "is loading" and the show's "no cache"
// appear. Request and show scenes are checked separately: "chat_click" is refused for both
// requests but still shows the cached ad.
TEST_F(MediationTest, ShowInterSequence) {
  struct Case {
    const char* name;
    bool cached;
    const char* scene;
    QStringList triggers;  // messages
    bool shown;
  } cases[] = {
      {"cached", true, "main_click", {"is loaded", "is loaded", ""}, true},
      {"nothing cached", false, "main_click", {"is loading", "no cache"}, false},
      {"scene not listed, cached",
       true,
       "chat_click",
       {"dont support request scene:chat_click", "dont support request scene:chat_click", ""},
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AdNetwork::shared().closeShowingAd();
    time.scheduler.advance(1);
    // showInter is given no manager and works on the shared one, so the case is set up there and
    // not on the fixture's mgr. setConfig only merges, so the cache and request states of the
    // previous case have to be cleared by hand.
    QNMediationMgr& shared = QNMediationMgr::shared();
    shared.mCacheMap.clear();
    shared.mRequestStatusMap.clear();
    shared.setConfig({{"mediation", QVariantList{placement("page_ad_inter", "interstitial", "unit-inter",
                                                           {"application", "main_click"},
                                                           {"main_click", "chat_click"})}}});
    if (c.cached) {
      ASSERT_TRUE(shared.requestAd("page_ad_inter", "application"));
      time.scheduler.advance(300);
    }
    // Created after the preparing request, so the list holds only what showInter itself causes.
    EventLogRecorder log;
    UtilsAd::showInter(c.scene);
    QStringList messages;
    for (const auto& e : log.named("mediation", "trigger")) messages << e.params.value("message").toString();
    EXPECT_EQ(messages, c.triggers);
    EXPECT_EQ(AdNetwork::shared().showingAdUnit(), c.shown ? "unit-inter" : "");
  }
}

// ---- the service start ----

TEST_F(MediationTest, StartSetsPrivacyAndTellsEveryListenerLater) {
  AdNetwork::shared().resetForTesting();
  platform::Bundle::main().setInfoValueForTesting("MediationSdkKey", "sdk-key-1");
  time.scheduler.advance(1'000);
  const qint64 before = time.scheduler.wallClockMs();
  mgr.initSdk();
  AdNetwork& network = AdNetwork::shared();
  EXPECT_TRUE(network.hasUserConsent());
  EXPECT_FALSE(network.isAgeRestrictedUser());
  EXPECT_FALSE(network.isDoNotSell());
  EXPECT_TRUE(network.socialAdvertiserTrackingEnabled());
  EXPECT_EQ(network.socialDataProcessingOptions(), QStringList{});
  EXPECT_EQ(network.sdkKey(), "sdk-key-1");
  EXPECT_FALSE(network.userIdentifier().isEmpty());
  EXPECT_EQ(heard.calls, QStringList{});  // never inside the call that started it
  EXPECT_EQ(mgr.mInitStartTime, before);
  // Advancing by zero runs what is already due without moving the clock, which is why the init
  // record's duration is 0.
  time.scheduler.advance(0);
  EXPECT_EQ(heard.calls, QStringList{"init"});
  const auto inits = events.named("mediation", "init");
  ASSERT_EQ(inits.size(), 1u);
  EXPECT_EQ(inits[0].params, (QVariantMap{{"platform", "meridian"}, {"duration", qint64(0)}}));
  // Started: a second call does nothing.
  mgr.initSdk();
  time.scheduler.advance(0);
  EXPECT_EQ(network.calls().filter("initialize:").size(), 1);
}

// For two starts, the calls come at 0 and 100 ms and each completes 500 ms later, at 500 and 600.
// Both durations count from the latest start at 100, giving 400 and 500. Each completion logs and
// tells the listeners, whereas a failed start only logs "init fail".
TEST_F(MediationTest, StartOutcomes) {
  struct Case {
    const char* name;
    QJsonValue sdkKey;
    bool succeeds;
    int calls;  // initSdk calls while the first is pending
    QStringList logged;
    int rounds;
  } cases[] = {
      {"no key", QJsonValue::Undefined, true, 1, {}, 0},
      {"key not text", QJsonValue(42), true, 1, {}, 0},
      {"failed start", QJsonValue("k"), false, 1, {"mediation/init fail"}, 0},
      {"two starts while pending", QJsonValue("k"), true, 2, {"mediation/init", "mediation/init"}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AdNetwork::shared().resetForTesting();
    AdNetwork::shared().script().initSucceeds = c.succeeds;
    AdNetwork::shared().script().initDelayMs = 500;
    platform::Bundle::main().setInfoValueForTesting("MediationSdkKey", c.sdkKey);
    EventLogRecorder log;
    heard.calls.clear();
    for (int i = 0; i < c.calls; ++i) {
      mgr.initSdk();
      time.scheduler.advance(100);
    }
    // Holds for the cases without a usable key too: the start time is noted even when no call to
    // the network follows. The loop advances 100 ms after each call, hence the subtraction.
    EXPECT_EQ(mgr.mInitStartTime, time.scheduler.wallClockMs() - 100);  // the latest start
    time.scheduler.advance(1'000);
    EXPECT_EQ(log.names("mediation"), c.logged);
    EXPECT_EQ(heard.calls.size(), c.rounds);
    // A key that is not text, such as the number 42, is treated like a missing one and never
    // reaches the network.
    EXPECT_EQ(AdNetwork::shared().calls().filter("initialize:").size(), c.sdkKey.isString() ? c.calls : 0);
    if (c.rounds == 2) {
      // Each completion measures from the latest start.
      EXPECT_EQ(log.named("mediation", "init")[0].params.value("duration").toLongLong(), 400);
      EXPECT_EQ(log.named("mediation", "init")[1].params.value("duration").toLongLong(), 500);
    }
  }
}

}  // namespace
