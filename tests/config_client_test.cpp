// The remote configuration client: when a request is sent, what a reply may replace, how a
// configuration is handed to its readers, the A/B record and tag, and the typed settings.
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>

#include "Commercial/guide/GuidePageVC.h"
#include "Core/DeviceIdentity.h"
#include "Core/QNLog.h"
#include "QN/AppConfigMgr.h"
#include "QN/QNABTest.h"
#include "QN/QNConfigMgr.h"
#include "QN/QNConversionMgr.h"
#include "QN/QNMediationMgr.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Scheduler.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "support/ConfigTestSupport.h"

namespace {

// One store serves the whole process, so a value written here is what the client under test reads,
// and it stays for the following loop rows until it is overwritten or removed.
platform::UserDefaults& defaults() { return platform::UserDefaults::standard(); }

// The outer "config" member is what the client keeps as mAppConfig; the inner one holds the typed
// settings. Several tests compare this text whole with what was stored or logged.
const QString kGoodConfig = QStringLiteral(R"({"config":{"config":{"splash_timeout":5000}},"server_time":42})");

// Member order matters: the virtual clock is in place before the client is built, and since
// members are destroyed in reverse, both the clock and the poster outlive the client that uses
// them.
class ConfigClient : public ::testing::Test {
 protected:
  // Reads the virtual clock, which stands still unless a test advances it, so ages computed from
  // it are exact to the millisecond.
  qint64 now() const { return time.scheduler.wallClockMs(); }
  platform::ScopedVirtualTime time;
  FakePoster poster;
  QNConfigMgr mgr{poster.poster()};
  NotificationRecorder notes{kConfigUpdateNotification};
};

}  // namespace

// The skip window is half open: an age of CONFIG_PROTECT_TIME - 1 is skipped, an age of exactly
// CONFIG_PROTECT_TIME is sent. A stored time in the future gives a negative age, which must count
// as expired, or a clock set back would block requests until it caught up.
TEST_F(ConfigClient, ProtectTimeSkipsUnforcedRequestsAfterAGoodReplyButNotAClockSetBack) {
  struct Case {
    const char* name;
    // nullopt stands for no stored time at all; a negative value puts the stored time after now.
    std::optional<qint64> lastAgoMs;  // stored last good reply, ms before now
    bool force;
    bool sent;
  } cases[] = {
      {"never replied", std::nullopt, false, true},
      {"ten minutes ago", 10 * 60'000, false, false},
      {"ten minutes ago, forced", 10 * 60'000, true, true},
      {"just under an hour", QNConfigMgr::CONFIG_PROTECT_TIME - 1, false, false},
      {"exactly an hour", QNConfigMgr::CONFIG_PROTECT_TIME, false, true},
      {"clock set back two hours", -2 * QNConfigMgr::CONFIG_PROTECT_TIME, false, true},
  };
  for (const Case& c : cases) {
    // The client and the store are shared by the rows, so each row sets or removes the key itself
    // rather than inheriting the previous row's time.
    if (c.lastAgoMs)
      defaults().set(QNConfigMgr::KEY_LAST_REQUEST_TIME, QVariant::fromValue<qint64>(now() - *c.lastAgoMs));
    else
      defaults().remove(QNConfigMgr::KEY_LAST_REQUEST_TIME);
    EventLogRecorder events;
    // The poster counts over the whole test, so the row is judged by the difference.
    const int before = poster.count();
    mgr.requestConfig(0, c.force, "forre");
    EXPECT_EQ(poster.count() - before, c.sent ? 1 : 0) << c.name;
    EXPECT_EQ(events.named("config", "request_config").size(), c.sent ? 1u : 0u) << c.name;
    EXPECT_EQ(mgr.mIsConfigLoading, c.sent) << c.name;
    // Completing the request frees the loading slot; left open, it would make the next row's
    // request be dropped as already in flight. The offline reply ends it without a configuration
    // being taken.
    if (c.sent) poster.answer(poster.count() - 1, FakePoster::offline());
    EXPECT_FALSE(mgr.mIsConfigLoading) << c.name;
  }
  // Only the requests that were sent were announced.
  EXPECT_EQ(notes.posts.size(), 4u);
}

TEST_F(ConfigClient, ARequestInFlightDropsEveryOtherEvenForcedWithoutANotification) {
  mgr.requestConfig(0, true, "");
  mgr.requestConfig(0, true, "conversion");
  mgr.requestConfig(0, false, "forre");
  ASSERT_EQ(poster.count(), 1);
  // Dropped calls are silent: the two later requests neither post now nor get an answer of their
  // own when the first completes, which is why exactly one notification follows.
  EXPECT_TRUE(notes.posts.empty());
  poster.answer(0, FakePoster::ok(kGoodConfig));
  ASSERT_EQ(notes.posts.size(), 1u);
  EXPECT_TRUE(notes.posts[0].value("success").toBool());
  // The slot is free again once the first one has completed (a forced one passes the
  // protect time that the good reply started).
  mgr.requestConfig(0, true, "conversion");
  EXPECT_EQ(poster.count(), 2);
}

TEST_F(ConfigClient, TheFirstInstallSendsNewUntilAReplyIsTaken) {
  EventLogRecorder events;
  mgr.requestConfig(0, true, "");
  EXPECT_TRUE(poster.body(0).value("new").toBool());
  poster.answer(0, FakePoster::offline());
  mgr.requestConfig(0, true, "");
  // A failed reply leaves the install counted as new, so the flag is still true in the second
  // request and turns false after the good reply.
  EXPECT_TRUE(poster.body(1).value("new").toBool());
  poster.answer(1, FakePoster::ok(kGoodConfig));
  mgr.requestConfig(0, true, "conversion");
  EXPECT_FALSE(poster.body(2).value("new").toBool());

  auto sent = events.named("config", "request_config");
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_EQ(sent[2].params.value("tag").toString(), "conversion");
  // The logged parameters and address are compared with what the poster was really handed for the
  // same request, so the event cannot drift from the traffic.
  EXPECT_EQ(sent[2].params.value("param").toString(), poster.at(2).params);
  EXPECT_EQ(sent[2].params.value("url").toString(), poster.at(2).url);
  EXPECT_EQ(poster.at(2).url, UtilsLogic::serverUrl(0));
}

TEST_F(ConfigClient, TheCompletionNamesTheTopScreenOnlyWhenThereIsOne) {
  EventLogRecorder events;
  mgr.requestConfig(0, true, "");
  poster.answer(0, FakePoster::ok(kGoodConfig));
  {
    // The inner scope destroys the window before the events are checked, so this screen is present
    // for the second completion and not the first.
    platform::Window window;
    auto* guide = new GuidePageVC();
    window.setRootViewController(new platform::NavigationController(guide));
    window.makeKeyAndVisible();
    mgr.requestConfig(0, true, "");
    poster.answer(1, FakePoster::ok(kGoodConfig));
  }
  const auto done = events.named("config", "request_config_complete");
  ASSERT_EQ(done.size(), 2u);
  EXPECT_FALSE(done[0].params.contains("page"));
  EXPECT_EQ(done[1].params.value("page").toString(), "Pellora.GuidePageVC");
  EXPECT_EQ(done[1].params.value("content").toString(), kGoodConfig);
  // Nothing advances the virtual clock between request and answer, so the duration is exactly
  // zero.
  EXPECT_EQ(done[1].params.value("duration").toLongLong(), 0);
}

// The completion event carries the reply whole up to 4 KiB, else its first 4 KiB of whole
// characters and the count of the rest, so a huge reply cannot bloat the log it uploads.
TEST_F(ConfigClient, TheCompletionEventCarriesAtMost4KiBOfTheReply) {
  const QString ascii4096 = QString(4096, 'a');
  // 1365 characters take 4095 bytes and fit; the next one would end at byte 4098, so it is left
  // out whole and its 3 bytes are reported as the rest.
  const QString wide = QString(1366, QChar(0x4f60));  // 3 bytes each: 4098 bytes
  struct Case {
    const char* name;
    // The limit counts UTF-8 bytes, not QString units. With 4094 letters before it, the 4-byte
    // emoji would end at 4098, so the cut falls before it; as it is two UTF-16 units, a cut by
    // units could split it. The trailing note comes on top of the 4096 bytes.
    QString reply;
    QString logged;
  };
  const Case cases[] = {
      {"a configuration", kGoodConfig, kGoodConfig},
      {"exactly 4 KiB", ascii4096, ascii4096},
      {"one byte more", ascii4096 + "b", ascii4096 + QStringLiteral("\u2026(1 more bytes)")},
      {"a character across the limit", wide, wide.left(1365) + QStringLiteral("\u2026(3 more bytes)")},
      {"an emoji across the limit", QString(4094, 'a') + QStringLiteral("😀"),
       QString(4094, 'a') + QStringLiteral("\u2026(4 more bytes)")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EventLogRecorder events;
    // Forced, because the first row's good reply starts the protect time. The other replies are no
    // JSON, yet their text is still logged, so the content does not depend on the reply being
    // accepted.
    mgr.requestConfig(0, true, "");
    poster.answer(poster.count() - 1, FakePoster::ok(c.reply));
    const auto done = events.named("config", "request_config_complete");
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0].params.value("content").toString(), c.logged);
  }
}

// A stand-in that answers with 40 MB of JSON carrying no configuration: refused, the
// settings file keeps the good configuration, and the log gets one small record.
TEST_F(ConfigClient, AHugeReplyWithoutConfigurationIsRefusedAndLoggedSmall) {
  defaults().set(QNConfigMgr::KEY_CONFIG, kGoodConfig);
  // Well-formed JSON of a little over 40 << 20 characters, so the refusal does not come from a
  // syntax error.
  const QString huge = QStringLiteral(R"({"code":0,"pad":")") + QString(40 << 20, 'a') + QStringLiteral(R"("})");
  mgr.requestConfig(0, true, "");
  poster.answer(0, FakePoster::ok(huge));

  ASSERT_EQ(notes.posts.size(), 1u);
  EXPECT_FALSE(notes.posts[0].value("success").toBool());
  EXPECT_EQ(defaults().stringForKey(QNConfigMgr::KEY_CONFIG), kGoodConfig);
  // Bounds the whole settings file, which also catches the reply being stored under some key other
  // than KEY_CONFIG.
  EXPECT_LT(QFileInfo(defaults().filePath()).size(), 64 << 10);

  QFile log(QNLog::shared().logFileURL());
  ASSERT_TRUE(log.open(QIODevice::ReadOnly));
  const QByteArray text = log.readAll();
  QByteArray record;  // the last completion record, as written
  // Walks the log separator by separator. Each match overwrites the previous one, so the last
  // completion record remains; text after the final separator is not looked at.
  for (qsizetype from = 0, at; (at = text.indexOf(QNLog::logSeparator, from)) >= 0; from = at + 5) {
    const QByteArray r = text.mid(from, at - from);
    if (r.contains("request_config_complete")) record = r;
  }
  ASSERT_FALSE(record.isEmpty());
  // Leaves 4 KiB for the shortened reply and 1 KiB for the record's other fields.
  EXPECT_LT(record.size(), 5 << 10);
  EXPECT_TRUE(record.contains("more bytes")) << record.left(200).toStdString();
}

TEST_F(ConfigClient, AParsedConfigurationReachesEachReaderAndMissingMembersKeepTheirState) {
  // The two mediation entries share a key on purpose: the later one replaces the earlier, so the
  // map ends with one entry holding "unit-b".
  const QString full = QStringLiteral(R"({
    "config": {"config": {"first_splash": true}},
    "mediation": {"mediation": [
        {"key": "page_ad_inter", "request_scene": ["main"], "show_scene": ["main"],
         "mediation": {"mediation_ad": {"format": "interstitial", "id": "unit-a"}}},
        {"key": "page_ad_inter", "request_scene": ["main"], "show_scene": ["main"],
         "mediation": {"mediation_ad": {"format": "interstitial", "id": "unit-b"}}}]},
    "conversion": {"conversion_complete": true},
    "country": {"ip_country": "DE"},
    "server_time": 1700000000123})");
  ASSERT_TRUE(mgr.parseConfig(full));
  EXPECT_EQ(mgr.mAppConfig.value("config").toMap().value("first_splash"), true);
  ASSERT_TRUE(QNMediationMgr::shared().configMap().contains("page_ad_inter"));
  EXPECT_EQ(QNMediationMgr::shared().configMap().value("page_ad_inter").mediation.mediation_ad.id, "unit-b");
  EXPECT_TRUE(QNConversionMgr::shared().mIsConversionComplete);
  EXPECT_EQ(defaults().stringForKey("ip_country"), "DE");
  EXPECT_EQ(commonParams().value("ip_country").toString(), "DE");
  // This value needs more than 32 bits, so it also shows that the time is not narrowed on the way.
  EXPECT_EQ(mgr.mServerTime, 1700000000123LL);

  // Members of another kind count as missing; nothing changes.
  ASSERT_TRUE(mgr.parseConfig(R"({"config": [1], "mediation": "x", "conversion": true, "country": "FR"})"));
  // The parse still returns true here: mistyped members are passed over one by one and do not make
  // the whole text fail.
  EXPECT_EQ(mgr.mAppConfig.value("config").toMap().value("first_splash"), true);
  EXPECT_EQ(QNMediationMgr::shared().configMap().size(), 1);
  EXPECT_TRUE(QNConversionMgr::shared().mIsConversionComplete);
  EXPECT_EQ(defaults().stringForKey("ip_country"), "DE");
  // "server_time" was absent from that text, so the earlier value stands.
  EXPECT_EQ(mgr.mServerTime, 1700000000123LL);

  // Present objects without their inner member reset those values.
  ASSERT_TRUE(mgr.parseConfig(R"({"conversion": {}, "country": {}, "server_time": "soon"})"));
  EXPECT_FALSE(QNConversionMgr::shared().mIsConversionComplete);
  EXPECT_EQ(defaults().stringForKey("ip_country"), "");
  // Unlike the object members, a "server_time" of the wrong kind is not treated as missing: the
  // text "soon" resets it to 0.
  EXPECT_EQ(mgr.mServerTime, 0);
}

// The result says whether the text is a JSON object, not whether it held anything useful: an array
// is valid JSON and is refused, while an empty object passes and changes nothing.
TEST_F(ConfigClient, ParseRefusesTextThatIsNoConfiguration) {
  EXPECT_FALSE(mgr.parseConfig(""));
  EXPECT_FALSE(mgr.parseConfig("<html></html>"));
  EXPECT_FALSE(mgr.parseConfig("[]"));
  EXPECT_TRUE(mgr.parseConfig("{}"));
}

TEST_F(ConfigClient, TheNotificationFollowsTheStoredState) {
  // Observers of the notification read the new configuration and the loaded flag.
  bool sawLoaded = false;
  QString sawCache;
  // The observer captures locals by reference, so it is removed before they go out of scope. It
  // runs inside the answer call, which lets it see the state at the moment of posting: reply
  // stored, loaded flag set, loading flag cleared.
  auto id = platform::NotificationCenter::defaultCenter().addObserver(kConfigUpdateNotification, [&](const platform::Notification& n) {
    EXPECT_TRUE(QNConfigMgr::isSuccess(n));
    sawLoaded = mgr.mIsConfigLoaded && !mgr.mIsConfigLoading;
    sawCache = defaults().stringForKey(QNConfigMgr::KEY_CONFIG);
  });
  mgr.requestConfig(0, true, "");
  poster.answer(0, FakePoster::ok(kGoodConfig));
  platform::NotificationCenter::defaultCenter().removeObserver(id);
  EXPECT_TRUE(sawLoaded);
  EXPECT_EQ(sawCache, kGoodConfig);
}

TEST_F(ConfigClient, ACompletionAfterTheClientIsGoneIsDropped) {
  {
    // The fixture's own client sends nothing in this test, so a notification could come only from
    // this one, whose callback the poster still holds after the client is destroyed.
    QNConfigMgr shortLived(poster.poster());
    shortLived.requestConfig(0, true, "");
  }
  poster.answer(0, FakePoster::ok(kGoodConfig));
  EXPECT_TRUE(notes.posts.empty());
}

// The kept A/B record changes only for a strictly newer build number; the tag is carried by
// the device parameters.
TEST(ABTest, KeptRecordAndTag) {
  platform::Bundle::main().setInfoValueForTesting("CFBundleVersion", "12");
  struct Case {
    const char* name;
    const char* stored;  // "key_abtest" before, nullptr for none
    const char* reply;   // the reply's "ab_test", nullptr for none
    // nullptr means that nothing may be stored afterwards.
    const char* keptAfter;
    // The tag is key, version and index joined by underscores, and is empty without a key. In the
    // "newer, without key" row 12 beats 11, so the record is replaced whole; the old "exp" is not
    // merged in and the tag becomes empty. A version given as text is not read as a number, so
    // that record is not kept.
    const char* tag;
  } cases[] = {
      {"first record", nullptr, R"({"app_version":12,"key":"exp","index":3})", R"({"app_version":12,"index":3,"key":"exp"})",
       "exp_12_3"},
      {"same version", R"({"app_version":12,"key":"exp","index":3})", R"({"app_version":12,"key":"other","index":5})",
       R"({"app_version":12,"key":"exp","index":3})", "exp_12_3"},
      {"no record in the reply", R"({"app_version":12,"key":"exp","index":3})", nullptr,
       R"({"app_version":12,"key":"exp","index":3})", "exp_12_3"},
      {"newer, without key", R"({"app_version":11,"key":"exp","index":3})", R"({"app_version":12,"index":4})",
       R"({"app_version":12,"index":4})", ""},
      {"version as text", nullptr, R"({"app_version":"12","key":"exp","index":3})", nullptr, ""},
  };
  for (const Case& c : cases) {
    // The shared record lives as long as the process, so its fields are put back by hand;
    // otherwise a tag from the previous row could hide a failure in this one.
    QNABTest::shared().mKey.clear();
    QNABTest::shared().mAppVersion = -1;
    QNABTest::shared().mIndex = -1;
    if (c.stored)
      defaults().set("key_abtest", c.stored);
    else
      defaults().remove("key_abtest");
    // Only parsing is tested, so the poster does nothing.
    QNConfigMgr mgr([](const QString&, const QString&, const QObject*, UtilsHttp::Callback) {});
    mgr.parseConfig(c.reply ? QStringLiteral(R"({"ab_test":%1})").arg(c.reply) : QStringLiteral("{}"));
    // A missing key reads as an empty string, which is how the last row recognizes that nothing
    // was kept.
    const QString kept = defaults().stringForKey("key_abtest");
    if (c.keptAfter)
      EXPECT_EQ(QJsonDocument::fromJson(kept.toUtf8()), QJsonDocument::fromJson(c.keptAfter)) << c.name;
    else
      EXPECT_TRUE(kept.isEmpty()) << c.name;
    EXPECT_EQ(QNABTest::shared().tag(), c.tag) << c.name;
    EXPECT_EQ(commonParams().value("ab_test").toString(), c.tag) << c.name;
  }
}

TEST(ABTest, ARecordForAnotherBuildKeepsKeyAndIndexButCarriesItsVersion) {
  platform::Bundle::main().setInfoValueForTesting("CFBundleVersion", "12");
  QNABTest record;
  record.parse(QVariantMap{{"app_version", 12}, {"key", "exp"}, {"index", 3}});
  EXPECT_EQ(record.tag(), "exp_12_3");
  // The build is 12, so a record for 13 does not bring in "next" or 9, but its version is still
  // taken: exp_12_3 becomes exp_13_3.
  record.parse(QVariantMap{{"app_version", 13}, {"key", "next"}, {"index", 9}});
  EXPECT_EQ(record.tag(), "exp_13_3");
  record.parse(std::nullopt);
  EXPECT_EQ(record.tag(), "exp_13_3");
  // With no earlier matching record there is no key to keep, so the tag stays empty even though a
  // version arrived.
  QNABTest empty;
  empty.parse(QVariantMap{{"app_version", 13}, {"key", "next"}});
  EXPECT_EQ(empty.tag(), "");
}

// The typed settings: defaults for what is missing or of another kind, rebuilt whole.
TEST(AppSettings, MissingOrMistypedKeysTakeTheirDefaults) {
  // Declared before the settings object, which holds a pointer to it, so it is destroyed after it.
  QNConfigMgr config([](const QString&, const QString&, const QObject*, UtilsHttp::Callback) {});
  AppConfigMgr settings(&config);
  settings.load();
  // Nothing has been parsed yet, so these are the built-in defaults that later steps fall back to.
  EXPECT_EQ(settings.mConfigBean.splash_control, 3000);
  EXPECT_EQ(settings.mConfigBean.splash_timeout, 8000.0);

  config.parseConfig(R"({"config":{"config":{"splash_timeout":5000,"main_score_plan":true,"splash_control":1500}}})");
  settings.load();
  EXPECT_EQ(settings.mConfigBean.splash_timeout / 1000, 5.0);
  EXPECT_EQ(settings.mConfigBean.splash_control, 1500);
  EXPECT_TRUE(settings.mConfigBean.main_score_plan);
  EXPECT_FALSE(settings.mConfigBean.first_splash);

  // A key left out takes its default again, not the previous value; wrong kinds too.
  config.parseConfig(R"({"config":{"config":{"splash_timeout":"fast","splash_control":2.5,"first_splash":1}}})");
  settings.load();
  EXPECT_EQ(settings.mConfigBean.splash_timeout, 8000.0);
  // 2.5 is not rounded or cut to 2 for a whole-number setting; it counts as the wrong kind. In the
  // same way the number 1 does not pass for true in first_splash.
  EXPECT_EQ(settings.mConfigBean.splash_control, 3000);
  EXPECT_FALSE(settings.mConfigBean.main_score_plan);
  EXPECT_FALSE(settings.mConfigBean.first_splash);

  config.parseConfig(R"({"config":{"config":"none"}})");
  settings.load();
  // The inner "config" is text instead of an object, so the map is emptied rather than left with
  // the previous keys.
  EXPECT_TRUE(settings.mConfigMap.isEmpty());
}

TEST(AppSettings, EachConfigurationRequestReloadsAndAnnouncesOnce) {
  platform::ScopedVirtualTime time;
  FakePoster poster;
  QNConfigMgr config(poster.poster());
  AppConfigMgr settings(&config);
  NotificationRecorder reloads(kAppConfigUpdateNotification);
  settings.load();
  settings.load();
  // Calling load directly rebuilds the settings without announcing them.
  EXPECT_TRUE(reloads.posts.empty());

  const HttpResponse replies[] = {
      FakePoster::ok(R"({"config":{"config":{"splash_timeout":4000}}})"), FakePoster::offline(),
      FakePoster::ok("captive portal")};
  for (const HttpResponse& reply : replies) {
    // Forced, since the good first reply starts the protect time and would hold back the next two
    // requests.
    config.requestConfig(0, true, "");
    poster.answer(poster.count() - 1, reply);
  }
  // One announcement per completed request, failures included, so a reader waiting for the
  // settings is released even when offline.
  EXPECT_EQ(reloads.posts.size(), 3u);
  // The failures reloaded the settings of the last good reply.
  EXPECT_EQ(settings.mConfigBean.splash_timeout, 4000.0);
}
