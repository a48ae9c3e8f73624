// The mediation manager: refusals in their order, placements from the configuration,
// and the start report that always comes after the call that started the service.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include "Core/UtilsLog.h"
#include "QN/QNMediationMgr.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Scheduler.h"
#include "platform/services/AdNetwork.h"
#include "support/DrainEvents.h"

namespace {
QVariantMap placement(const QString& key, const QString& format, const QString& unit) {
  return {{"key", key},
          {"request_scene", QVariantList{"application"}},
          {"show_scene", QVariantList{"main"}},
          {"mediation", QVariantMap{{"mediation_ad", QVariantMap{{"format", format}, {"id", unit}}}}}};
}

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

struct CountingListener : SimpleMediationListener {
  CountingListener() {
    onInitCompelteDelete = [this] { ++inits; };
  }
  int inits = 0;
};
}  // namespace

TEST(Mediation, AdFormatParsesOnlyTheExactRawTexts) {
  struct Case {
    const char* text;
    AD_FORMAT format;
  } cases[] = {{"splash", AD_FORMAT::SPLASH},           {"banner", AD_FORMAT::BANNER},
               {"native", AD_FORMAT::NATIVE},           {"interstitial", AD_FORMAT::INTERSTITIAL},
               {"rewarded_video", AD_FORMAT::REWARDED_VIDEO}, {"Interstitial", AD_FORMAT::UNKNOWN},
               {"unknown", AD_FORMAT::UNKNOWN},         {"", AD_FORMAT::UNKNOWN}};
  for (const Case& c : cases) EXPECT_EQ(adFormatFromText(c.text), c.format) << c.text;
  EXPECT_EQ(mediationPlatformName(0), "max_mediation");
  EXPECT_EQ(mediationPlatformName(14), "unknown");
  EXPECT_EQ(mediationPlatformName(200), mediationPlatformName(1));
}

TEST(Mediation, RequestsAreRefusedInOrder) {
  Triggers t;
  QNMediationMgr mgr;
  platform::AdNetwork::shared().resetForTesting();
  platform::AdNetwork::shared().script().loadDelayMs = 60'000;
  EXPECT_FALSE(mgr.requestAd("page_ad_inter", "application"));  // not started
  platform::AdNetwork::shared().initialize("key", {});
  drainMainQueue();
  mgr.setConfig({{"mediation", QVariantList{placement("page_ad_inter", "interstitial", "u1"),
                                            placement("odd", "Interstitial", "u2")}}});
  EXPECT_FALSE(mgr.requestAd("nope", "application"));
  EXPECT_FALSE(mgr.requestAd("page_ad_inter", "splash"));
  EXPECT_FALSE(mgr.requestAd("odd", "application"));
  EXPECT_TRUE(mgr.requestAd("page_ad_inter", "application"));
  EXPECT_FALSE(mgr.requestAd("page_ad_inter", "application"));
  EXPECT_FALSE(mgr.showAd("page_ad_inter", "main"));
  EXPECT_EQ(t.messages, (QStringList{"sdk not init", "dont support key:nope", "dont support request scene:splash",
                                     "unknown format:UNKNOWN", "is loading", "no cache"}));
}

TEST(Mediation, ALaterEntryOfTheSameKeyWinsAndAbsentKeysAreKept) {
  QNMediationMgr mgr;
  mgr.setConfig({{"mediation", QVariantList{placement("a", "banner", "u1"), placement("a", "native", "u2"),
                                            placement("b", "splash", "u3")}}});
  mgr.setConfig({{"mediation", QVariantList{placement("b", "interstitial", "u4")}}});
  mgr.setConfig({{"mediation", "not a list"}});
  EXPECT_EQ(mgr.configMap().value("a").mediation.mediation_ad.id, "u2");
  EXPECT_EQ(mgr.configMap().value("b").mediation.mediation_ad.id, "u4");
}

TEST(Mediation, StartIsReportedLaterToEveryListener) {
  Triggers t;
  platform::AdNetwork::shared().resetForTesting();
  QNMediationMgr mgr;
  CountingListener a, b;
  mgr.addListener(&a);
  mgr.addListener(&a);
  mgr.addListener(&b);
  mgr.initSdk();
  EXPECT_EQ(a.inits, 0);  // never inside the call that started it
  drainMainQueue();
  EXPECT_EQ(a.inits, 1);
  EXPECT_EQ(b.inits, 1);
  ASSERT_EQ(t.inits.size(), 1);
  EXPECT_EQ(t.inits[0].value("platform").toString(), "max_mediation");
}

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

TEST(Mediation, ALoadWhoseListenerWasReplacedStillTimesOut) {
  platform::ScopedVirtualTime time;
  platform::AdNetwork::shared().resetForTesting();
  platform::AdNetwork::shared().script().loadDelayMs = 60'000;  // the network never answers in time
  platform::AdNetwork::shared().initialize("key", {});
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
