// Feature events, ad-event records, request ids and the event time text.
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "Core/DeviceIdentity.h"
#include "Core/EventTimeFormatter.h"
#include "Core/FeatureLog.h"
#include "Core/UtilsLog.h"
#include "QN/MediationTypes.h"
#include "QN/QNMediationMgr.h"
#include "QN/UtilsMediation.h"
#include "platform/foundation/Scheduler.h"
#include "platform/foundation/UserDefaults.h"

namespace {

// The tests check how typed feature events and ad reports become the two text keys and the
// parameter map that UtilsLog hands on. The fixture installs a sink that copies what is logged
// into events_, so results are read from memory, in order. It also runs on virtual time, which
// makes ids derived from the clock predictable. The table and time-format tests need neither and
// stand outside the fixture.
struct Event {
  QString key1, key2;
  QVariantMap params;
};

class FeatureLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    // The standard defaults move to a file in the temporary folder, so values kept by other tests
    // do not leak in; TearDown switches back.
    platform::UserDefaults::resetStandardForTesting(dir_.filePath("defaults.json"));
    // The sink captures this, so TearDown has to remove it before the fixture is destroyed.
    UtilsLog::setSinkForTesting([this](const QString& k1, const QString& k2, const QVariantMap& p) {
      events_.push_back({k1, k2, p});
    });
  }
  void TearDown() override {
    UtilsLog::setSinkForTesting(nullptr);
    platform::UserDefaults::resetStandardForTesting();
  }
  QTemporaryDir dir_;
  // The clock stands still unless a test sets or advances it, so a test can log an event and
  // afterwards compute the id it must carry.
  platform::ScopedVirtualTime time_;
  std::vector<Event> events_;
};

TEST(FeatureTablesTest, EventAndActionTextsAreTheAnalyticsKeys) {
  // Written out as the analytics side knows them, misspellings included.
  const char* const events[] = {
      "homepage", "homepage_settings", "homepage_category", "template", "template_selectsize",
      "template_selectphoto", "selectphoto", "api_swapface", "done", "done_photo_save", "done_photo_share",
      "chatbot", "chatbot_close", "settings", "settings_gender", "settings_occupation", "tab_customize",
      "customize_trynow", "customize_addtarget", "customize_addface", "customize_swapface", "customize_back",
      "settings_history", "history_save", "history_delete", "history_swapagain", "history_customize",
      "template_tofav", "template_cancelfav", "customize", "home_btn_babygen", "home_btn_customswap",
      "babygeb_page", "babygeb_btn_momphoto", "babygeb_btn_dadpohoto", "babygeb_btn_suprise", "babygeb_btn_boy",
      "babygeb_btn_girl", "babygeb_btn_gogenertor", "babydone_btn_share", "babydone_btn_download",
      "aivorlix_page", "aivorlix_tool_list", "agechanger_page", "agechanger_btn_generator", "user_info_page",
      "user_info_continue", "done_btn_photorate",
  };
  // Checked with ASSERT because the loop below indexes events up to kFeatureEventCount and would
  // run past a shorter array. Texts are matched by position, so a value inserted in the enum needs
  // its text at the same place here.
  ASSERT_EQ(std::size(events), size_t(kFeatureEventCount));
  for (int i = 0; i < kFeatureEventCount; ++i) EXPECT_EQ(featureEventText(FeatureEvent(i)), events[i]) << i;
  // One past the last value gives an empty text instead of reading beyond the table.
  EXPECT_EQ(featureEventText(FeatureEvent(kFeatureEventCount)), "");

  const char* const actions[] = {"show", "click", "upload", "success", "request", "receive", "input", "view"};
  ASSERT_EQ(std::size(actions), size_t(kFeatureActionCount));
  for (int i = 0; i < kFeatureActionCount; ++i) EXPECT_EQ(featureActionText(FeatureAction(i)), actions[i]) << i;

  const char* const kinds[] = {"request",    "loaded",  "load_failed", "show_failed", "impression",
                               "clicked",    "rewarded", "paid",       "close"};
  // Nine is the length of kinds, so it has to grow together with that list.
  for (int i = 0; i < 9; ++i) EXPECT_EQ(adEventKindText(AdEventKind(i)), kinds[i]) << i;
}

TEST(FeatureTablesTest, AdFormatTextsBothWays) {
  struct Case {
    AD_FORMAT format;
    const char* text;
  } cases[] = {{AD_FORMAT::SPLASH, "splash"},
               {AD_FORMAT::BANNER, "banner"},
               {AD_FORMAT::NATIVE, "native"},
               {AD_FORMAT::INTERSTITIAL, "interstitial"},
               {AD_FORMAT::REWARDED_VIDEO, "rewarded_video"},
               {AD_FORMAT::UNKNOWN, "unknown"}};
  for (const Case& c : cases) {
    EXPECT_EQ(adFormatText(c.format), c.text);
    EXPECT_EQ(adFormatFromText(c.text), c.format) << c.text;
  }
  // Matching is case-sensitive, and a text that fits no format falls back to UNKNOWN, as the empty
  // text does.
  EXPECT_EQ(adFormatFromText("Splash"), AD_FORMAT::UNKNOWN);
  EXPECT_EQ(adFormatFromText(""), AD_FORMAT::UNKNOWN);
  EXPECT_EQ(MediationInfo{}.foramt, AD_FORMAT::UNKNOWN);
}

TEST_F(FeatureLogTest, FeatureEventBecomesTheTwoKeys) {
  FeatureLog::log(FeatureEvent::babygeb_page, FeatureAction::view, {{"from", "home"}});
  // Position 3 of the event table is "template", after homepage (0), homepage_settings (1) and
  // homepage_category (2). Leaving out the parameters yields an empty map.
  FeatureLog::log(FeatureEvent(3), FeatureAction::click);
  ASSERT_EQ(events_.size(), 2u);
  EXPECT_EQ(events_[0].key1, "babygeb_page");
  EXPECT_EQ(events_[0].key2, "view");
  EXPECT_EQ(events_[0].params, (QVariantMap{{"from", "home"}}));
  EXPECT_EQ(events_[1].key1, "template");
  EXPECT_EQ(events_[1].key2, "click");
  EXPECT_TRUE(events_[1].params.isEmpty());
}

TEST_F(FeatureLogTest, RequestIdIsMd5OfDeviceIdAndMilliseconds) {
  time_.scheduler.setWallClockMs(1'700'000'000'000LL);
  const QString a = UtilsMediation::makeRequestId();
  const QString b = UtilsMediation::makeRequestId();
  EXPECT_EQ(a, b) << "same millisecond, same id";
  // The digest covers the device id followed directly by the decimal milliseconds, with no
  // separator, and is written as 32 lowercase hex digits.
  EXPECT_EQ(a, QString::fromLatin1(
                   QCryptographicHash::hash((deviceId() + "1700000000000").toUtf8(), QCryptographicHash::Md5).toHex()));
  EXPECT_TRUE(QRegularExpression("^[0-9a-f]{32}$").match(a).hasMatch());
  // One millisecond later the hashed number ends in 001 instead of 000, which is enough for a
  // different id. Within one millisecond ids repeat, so they do not tell two such requests apart.
  time_.scheduler.advance(1);
  EXPECT_NE(UtilsMediation::makeRequestId(), a);
}

TEST_F(FeatureLogTest, TriggerRecords) {
  UtilsMediation::logRequestTrigger("page_ad_inter", false, "not loaded");
  UtilsMediation::logShowTrigger("page_ad_splash", true, "");
  ASSERT_EQ(events_.size(), 2u);
  // Computed after the two events, yet equal to their ids, because virtual time has not moved
  // since.
  const QString id = UtilsMediation::makeRequestId();
  EXPECT_EQ(events_[0].key1, "mediation");
  EXPECT_EQ(events_[0].key2, "trigger");
  EXPECT_EQ(events_[0].params, (QVariantMap{{"action", "request"},
                                            {"key", "page_ad_inter"},
                                            {"success", false},
                                            {"message", "not loaded"},
                                            {"request_id", id}}));
  // A show trigger differs from a request trigger in two places: its action reads "impression",
  // and its id goes under "show_id" instead of "request_id".
  EXPECT_EQ(events_[1].params, (QVariantMap{{"action", "impression"},
                                            {"key", "page_ad_splash"},
                                            {"success", true},
                                            {"message", ""},
                                            {"show_id", id}}));
}

TEST_F(FeatureLogTest, AdEventRecordTakesExtraFieldsOverItsOwn) {
  // The extra map is merged last: its "key" replaces "page_ad_inter", and "revenue" is added
  // beside the standard fields.
  UtilsMediation::logAdEvent(AdEventKind::paid, "page_ad_inter", AD_FORMAT::INTERSTITIAL, 3, "unit-1", "only-1",
                             {{"key", "replaced"}, {"revenue", 0.25}});
  UtilsMediation::logAdEvent(AdEventKind::load_failed, "page_ad_new", AD_FORMAT::UNKNOWN, 99, "unit-2", "only-2");
  ASSERT_EQ(events_.size(), 2u);
  EXPECT_EQ(events_[0].key1, "mediation");
  EXPECT_EQ(events_[0].key2, "paid");
  // The platform is compared with mediationPlatformName itself, so this checks that the number is
  // passed through it, not what the names are.
  EXPECT_EQ(events_[0].params, (QVariantMap{{"key", "replaced"},
                                            {"format", "interstitial"},
                                            {"platform", mediationPlatformName(3)},
                                            {"id", "unit-1"},
                                            {"only_id", "only-1"},
                                            {"revenue", 0.25}}));
  EXPECT_EQ(events_[1].key2, "load_failed");
  EXPECT_EQ(events_[1].params.value("format"), "unknown");
  EXPECT_EQ(events_[1].params.value("platform"), mediationPlatformName(99));
}

TEST(EventTimeFormatterTest, WritesShanghaiTimeWhateverTheLocalZone) {
  // A local zone far from Shanghai exposes any use of local time: the first instant below would
  // read 2023-12-31 19:00 in New York.
  qputenv("TZ", "America/New_York");
  // Midnight UTC plus eight hours is 08:00 in Shanghai.
  EXPECT_EQ(eventTimeFormatter().string(QDateTime(QDate(2024, 1, 1), QTime(0, 0), QTimeZone::utc())),
            "2024-01-01 08:00:00.000");
  // This is 2024-07-01 00:00:00.042 UTC. The offset is still eight hours in July, and the 42
  // milliseconds are padded to three digits.
  EXPECT_EQ(eventTimeFormatter().string(1'719'792'000'042LL), "2024-07-01 08:00:00.042") << "no summer time";
  EXPECT_EQ(eventTimeFormatter().timeZone().offsetFromUtc(QDateTime::currentDateTimeUtc()), 8 * 3600);
}

}  // namespace
