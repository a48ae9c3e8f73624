// The request listeners: the time-out and late loads, the ad event records and their
// fields, the listener map and cache as one load replaces another, banner refreshes, the
// names of serving networks, and that no listener or ad object outlives its advertisement.
#include <gtest/gtest.h>

#include "QN/BaseAdListener.h"
#include "QN/QNMediationMgr.h"
#include "platform/services/AdNetwork.h"
#include "support/DrainEvents.h"
#include "support/MediationTestSupport.h"

namespace {

using platform::AdNetwork;
using Outcome = platform::AdNetwork::LoadOutcome;

// The tests drive the manager `mgr` on a hand-advanced clock. They compare what its listener
// heard, in order, in `heard.calls` with the event records in `events`. The two can differ: a late
// load, for one, is recorded but not heard.
class AdListenerTest : public ::testing::Test, public MediationFixture {
 protected:
  // Fields of the i-th "mediation" record with this name, counting from 0. A record that does not
  // exist gives an empty map, so its fields read as 0 or "" and the comparison fails without an
  // index out of range.
  QVariantMap eventOf(const QString& name, size_t i = 0) {
    const auto found = events.named("mediation", name);
    return i < found.size() ? found[i].params : QVariantMap{};
  }
};

TEST_F(AdListenerTest, ALoadPastTheDeadlineFailsAtTenSecondsAndIsCachedSilently) {
  mgr.setConfig({{"mediation", QVariantList{placement("inter", "interstitial", "u1")}}});
  // The fill comes 2 seconds after the 10-second deadline, so the time-out and the late arrival
  // can be checked apart.
  AdNetwork::shared().queueLoad("u1", Outcome::fill(12'000));
  ASSERT_TRUE(mgr.requestAd("inter", "application"));
  // Stops one millisecond short of the deadline: the placement must still count as loading and
  // nothing may have been reported.
  time.scheduler.advance(9'999);
  EXPECT_EQ(heard.calls, QStringList{});
  EXPECT_TRUE(mgr.mRequestStatusMap.value("inter"));
  time.scheduler.advance(1);
  EXPECT_EQ(heard.calls, QStringList{"load_failed:inter:-1:time out"});
  EXPECT_FALSE(mgr.mRequestStatusMap.value("inter"));
  // The time-out drops the listener from the map, yet the fill that comes later still reaches the
  // cache and the event log.
  EXPECT_FALSE(mgr.mListenerMap.contains("u1"));
  time.scheduler.advance(2'000);
  EXPECT_EQ(heard.calls, QStringList{"load_failed:inter:-1:time out"});  // nothing at 12 s
  EXPECT_TRUE(mgr.isAdReady("inter"));
  EXPECT_EQ(events.names("mediation"),
            (QStringList{"mediation/request", "mediation/load_failed", "mediation/loaded"}));
  EXPECT_EQ(eventOf("load_failed").value("duration").toLongLong(), 10'000);
  EXPECT_EQ(eventOf("load_failed").value("code"), -1);
  EXPECT_EQ(eventOf("load_failed").value("message"), "time out");
  // Counted from the request and not from the time-out, so the late load shows its full 12
  // seconds.
  EXPECT_EQ(eventOf("loaded").value("duration").toLongLong(), 12'000);
}

TEST_F(AdListenerTest, AFailureIsReportedOnceEvenWhenTheServiceFailsAfterTheTimeOut) {
  mgr.setConfig({{"mediation", QVariantList{placement("inter", "interstitial", "u1")}}});
  // Due one second after the time-out has already reported this load as failed; the later code 204
  // must appear neither in the calls nor as a second record.
  AdNetwork::shared().queueLoad("u1", Outcome::fail(11'000, 204, "No Fill"));
  ASSERT_TRUE(mgr.requestAd("inter", "application"));
  time.scheduler.advance(12'000);
  EXPECT_EQ(heard.calls, QStringList{"load_failed:inter:-1:time out"});
  EXPECT_EQ(events.named("mediation", "load_failed").size(), 1u);
  // A service failure before the deadline stops the timer.
  AdNetwork::shared().queueLoad("u1", Outcome::fail(500, 3, "network error"));
  ASSERT_TRUE(mgr.requestAd("inter", "application"));
  // Runs well past this request's own 10-second deadline. A timer left running after the failure
  // at 500 ms would add a third call here.
  time.scheduler.advance(20'000);
  EXPECT_EQ(heard.calls, (QStringList{"load_failed:inter:-1:time out", "load_failed:inter:3:network error"}));
  // Index 1 is the second request's failure. Its 500 ms run from that request, though the clock
  // already stood at 12,000 when it was made.
  EXPECT_EQ(eventOf("load_failed", 1).value("duration").toLongLong(), 500);
}

// The application's own listener loads the interstitial again from inside the close
// report: that new load must not be forgotten by the close that is still running.
TEST_F(AdListenerTest, ALoadStartedFromInsideTheCloseIsHeard) {
  mgr.setConfig({{"mediation", QVariantList{placement("page_ad_inter", "interstitial", "unit",
                                                      {"application", "impression"}, {"main"})}}});
  SimpleMediationListener app;
  // Runs while the manager is still reporting the close, so the new request puts its listener
  // under "unit" before the close has finished its own clean-up.
  app.onAdClosedDelete = [this](const MediationInfo& info) {
    if (info.key == "page_ad_inter") mgr.requestAd("page_ad_inter", "impression");
  };
  mgr.addListener(&app);
  ASSERT_TRUE(mgr.requestAd("page_ad_inter", "application"));
  time.scheduler.advance(300);
  ASSERT_TRUE(mgr.showAd("page_ad_inter", "main"));
  // Advancing by 0 runs the work that is already due without moving the clock.
  time.scheduler.advance(0);
  ASSERT_TRUE(AdNetwork::shared().closeShowingAd());
  time.scheduler.advance(0);
  // This entry belongs to the load started in the callback. If the closing advertisement removed
  // whatever it found under its ad unit, the entry would be gone and the second "loaded" below
  // would not be heard.
  ASSERT_TRUE(mgr.mListenerMap.contains("unit"));
  EXPECT_TRUE(mgr.mRequestStatusMap.value("page_ad_inter"));
  time.scheduler.advance(300);
  EXPECT_EQ(heard.calls, (QStringList{"loaded:page_ad_inter", "impression:page_ad_inter", "closed:page_ad_inter",
                                      "loaded:page_ad_inter"}));
  EXPECT_TRUE(mgr.isAdReady("page_ad_inter"));
  // The listener lives on this test's stack while the manager belongs to the fixture and outlives
  // it, so it has to be taken out before the test returns.
  mgr.removeListener(&app);
}

// Listeners are kept by ad unit but request states by placement, so two placements that share a
// unit compete for one listener entry while each needs its own outcome.
TEST_F(AdListenerTest, TwoPlacementsOnOneAdUnitBothFinish) {
  mgr.setConfig({{"mediation", QVariantList{placement("a", "interstitial", "shared"),
                                            placement("b", "interstitial", "shared")}}});
  // Outcomes are handed out in the order of the requests: a fills at 200 ms, b fails at 400 ms.
  AdNetwork::shared().queueLoad("shared", Outcome::fill(200));
  AdNetwork::shared().queueLoad("shared", Outcome::fail(400, 204, "No Fill"));
  ASSERT_TRUE(mgr.requestAd("a", "application"));
  ASSERT_TRUE(mgr.requestAd("b", "application"));
  time.scheduler.advance(1'000);
  EXPECT_EQ(heard.calls, (QStringList{"loaded:a", "load_failed:b:204:No Fill"}));
  EXPECT_TRUE(mgr.isAdReady("a"));
  EXPECT_FALSE(mgr.mRequestStatusMap.value("a"));
  EXPECT_FALSE(mgr.mRequestStatusMap.value("b"));
  // b's failure forgot only its own listener entry; a's load was replaced there long ago.
  EXPECT_FALSE(mgr.mListenerMap.contains("shared"));
  // Both can be requested again.
  EXPECT_TRUE(mgr.requestAd("b", "application"));

  // The same with a's outcome coming last: b's entry survives a's failure.
  QNMediationMgr other;
  // A second manager has maps of its own, so nothing from the first half can stand in its "shared"
  // entry.
  other.setConfig({{"mediation", QVariantList{placement("a", "interstitial", "shared"),
                                              placement("b", "interstitial", "shared")}}});
  AdNetwork::shared().queueLoad("shared", Outcome::fail(400));
  // b gets no answer at all, which keeps its listener waiting while a's failure is handled.
  AdNetwork::shared().queueLoad("shared", Outcome::silent());
  ASSERT_TRUE(other.requestAd("a", "application"));
  ASSERT_TRUE(other.requestAd("b", "application"));
  // Taken after both requests, so the entry is b's. The bare pointer serves only to compare
  // identity and does not keep the listener alive.
  const BaseAdListener* b = other.mListenerMap.value("shared").get();
  // Past a's failure at 400 ms and far from b's deadline: only a's clean-up could have changed the
  // entry.
  time.scheduler.advance(500);
  EXPECT_EQ(other.mListenerMap.value("shared").get(), b);
}

TEST_F(AdListenerTest, ABannerThatRefreshesBeforeThePauseReportsTwoLoads) {
  // With a load time of 300 ms this gives loads at 300 and 1100. The next refresh would fall at
  // 1600, after the pause at 1300, so exactly two loads are expected.
  AdNetwork::shared().script().bannerRefreshMs = 500;
  QVariantMap p = placement("banner", "banner", "ub");
  mgr.setConfig({{"mediation", QVariantList{p}}});
  ASSERT_TRUE(mgr.requestAd("banner", "application"));
  time.scheduler.advance(300);   // loaded; the pause is due at 1300
  time.scheduler.advance(800);   // refreshed at 800, loaded again at 1100
  time.scheduler.advance(5'000);  // paused at 1300: no more refreshes
  EXPECT_EQ(heard.calls, (QStringList{"loaded:banner", "loaded:banner"}));
  EXPECT_EQ(events.named("mediation", "loaded").size(), 2u);
  EXPECT_EQ(AdNetwork::shared().loadCount("ub"), 2);
  // A banner's cached object is the view itself. A failed cast gives null, which the next check
  // catches before the view is used.
  auto* view = qobject_cast<platform::AdView*>(mgr.mCacheMap.value("banner")->mAdObject.get());
  ASSERT_NE(view, nullptr);
  EXPECT_FALSE(view->isAutoRefreshing());
  EXPECT_EQ(view->extraParameter("allow_pause_auto_refresh_immediately"), "true");
  // Both loads share one request: one "only_id".
  EXPECT_EQ(eventOf("loaded", 0).value("only_id"), eventOf("loaded", 1).value("only_id"));
}

TEST_F(AdListenerTest, ABannerThatFailsStopsRefreshing) {
  AdNetwork::shared().script().bannerRefreshMs = 500;
  mgr.setConfig({{"mediation", QVariantList{placement("banner", "banner", "ub")}}});
  AdNetwork::shared().queueLoad("ub", Outcome::fail(300));
  // Pending events are delivered before the count is taken and again before it is compared, so
  // objects that go only with those events do not distort the difference.
  drainEvents();
  const int before = AdNetwork::liveAdObjectCount();
  ASSERT_TRUE(mgr.requestAd("banner", "application"));
  // Time for several refreshes at 500 ms each. One load in total shows that the failure at 300 ms
  // ended them, and the unchanged object count that the view is gone too.
  time.scheduler.advance(5'000);
  drainEvents();
  EXPECT_EQ(heard.calls, QStringList{"load_failed:banner:204:No Fill"});
  EXPECT_EQ(AdNetwork::shared().loadCount("ub"), 1);
  EXPECT_EQ(AdNetwork::liveAdObjectCount(), before);
}

TEST_F(AdListenerTest, NetworkShortNames) {
  // Built directly and never loaded: the lookup needs only the network name in the ad it is given.
  auto listener = std::make_shared<MaxAdListener>("k", MediationAd{}, &mgr);
  // Names are matched without regard to case and anywhere inside the reported name. The aliases
  // are tried in order before the known names: "Betula Alx" holds both "lx" (alias 2) and "betula"
  // (alias 3) and so gives "larch". Reordering either table changes results for names that match
  // twice.
  struct Case {
    const char* reported;
    const char* shortName;
  } cases[] = {
      {"MeridianAds", "meridianads"},       // the platform's own exchange, entry 3
      {"Evergreen Exchange", "juniper"},    // alias 1
      {"LX Network", "larch"},              // alias 2, two letters
      {"Betula Media", "birch"},            // alias 3
      {"Alnus Bidding", "alder"},           // alias 4
      {"Cedar", "cedar"},                   // a known name
      {"HAZEL_BIDDING", "hazel"},           // known, inside another name
      {"Quokka Ads", "quokka ads"},         // unknown: lower-cased as it came
      {"Betula Alx", "larch"},              // the two-letter alias wins over a later rule
      {"evergreen lx", "juniper"},          // the rules' order
      {"Fir and Oak", "fir"},               // the table's order
      {"", ""},
  };
  for (const Case& c : cases) {
    platform::AdInfo ad;
    ad.networkName = c.reported;
    EXPECT_EQ(listener->networkShortName(ad), c.shortName) << c.reported;
  }
  // The simulated network serves its own exchange, every alias, a known network and an
  // unknown one.
  QStringList served;
  // Runs every name the simulated network can report through the same lookup, so a change to its
  // list that leaves one of the kinds below without an example fails here.
  for (const QString& name : AdNetwork::servedNetworkNames()) {
    platform::AdInfo ad;
    ad.networkName = name;
    served << listener->networkShortName(ad);
  }
  // The numbers are entries of the platform name table, 3 being the exchange as in the cases
  // above. The entry is cast for the message because a quint8 would print as a character.
  for (quint8 entry : {3, 10, 11, 2, 1}) EXPECT_TRUE(served.contains(mediationPlatformName(entry))) << int(entry);
  EXPECT_TRUE(served.contains("cedar"));
  EXPECT_TRUE(served.contains("quokka ads"));
}

// Every event of one interstitial, field by field.
TEST_F(AdListenerTest, EventFields) {
  // The clock runs: request at 0, loaded at 300, shown at 1000, clicked at 1200, closed at 1500.
  // Each duration has its own starting point: "loaded" counts from the request (300), "impression"
  // and "paid" from the load (1000 - 300 = 700), "clicked" and "close" from the impression (200
  // and 500).
  mgr.setConfig({{"mediation", QVariantList{placement("inter", "interstitial", "unit-7")}}});
  // The revenue of 0.0025 is recorded as a price of 2.5, a thousand times as much.
  AdNetwork::shared().queueLoad("unit-7", Outcome::fill(300, "MeridianAds", "np-1", 0.0025, "exact"));
  ASSERT_TRUE(mgr.requestAd("inter", "application"));
  time.scheduler.advance(1'000);
  ASSERT_TRUE(mgr.showAd("inter", "main"));
  time.scheduler.advance(200);
  AdNetwork::shared().clickShowingAd();
  time.scheduler.advance(300);
  AdNetwork::shared().closeShowingAd();
  time.scheduler.advance(0);

  EXPECT_EQ(events.names("mediation"),
            (QStringList{"mediation/request", "mediation/loaded", "mediation/trigger", "mediation/impression",
                         "mediation/paid", "mediation/clicked", "mediation/close"}));
  // The identifier differs with each request, so it is read from the first record and then
  // expected unchanged in the others.
  const QString onlyId = eventOf("request").value("only_id").toString();
  EXPECT_EQ(onlyId.size(), 32);
  const QVariantMap base{{"key", "inter"}, {"format", "interstitial"}, {"platform", "meridian"},
                         {"id", "unit-7"}, {"only_id", onlyId}};
  // For the platform's own exchange the sub_id is made of the ad unit and the short name; the
  // reported "np-1" is not used. Other networks keep their reported id, as the next test shows.
  const QVariantMap priced{{"price", 2.5}, {"price_precision", "exact"},
                           {"sub_platform", "meridianads"}, {"sub_id", "unit-7_meridianads"}};
  // Takes its first map by value, so `base` and `priced` stay as they are for the next case. Where
  // both maps hold a key, the second one's value wins.
  auto with = [](QVariantMap a, const QVariantMap& b) {
    a.insert(b);
    return a;
  };
  struct Case {
    const char* name;
    QVariantMap fields;
  } cases[] = {
      {"request", with(base, {{"sub_platform", ""}, {"sub_id", ""}})},
      {"loaded", with(with(base, priced), {{"duration", qint64(300)}})},
      {"impression", with(with(base, priced), {{"duration", qint64(700)}, {"show_scene", "main"}})},
      {"paid", with(with(base, priced), {{"duration", qint64(700)}})},
      {"clicked", with(with(base, priced), {{"duration", qint64(200)}})},
      {"close", with(with(base, priced), {{"duration", qint64(500)}})},
  };
  for (const Case& c : cases) {
    const QVariantMap got = eventOf(c.name);
    // Comparing the key lists catches a field too many as well as one missing; the loop below
    // looks only at expected fields. A QVariantMap sorts its keys, so the order of insertion does
    // not matter.
    EXPECT_EQ(got.keys(), c.fields.keys()) << c.name;
    for (auto it = c.fields.begin(); it != c.fields.end(); ++it) {
      // The price is the result of a calculation and is compared as a number with a small
      // tolerance. The rest are compared as text, so an int and a qint64 of the same value count
      // as equal.
      if (it.key() == "price")
        EXPECT_DOUBLE_EQ(got.value("price").toDouble(), 2.5) << c.name;
      else
        EXPECT_EQ(got.value(it.key()).toString(), it.value().toString()) << c.name << " " << it.key().toStdString();
    }
  }
}

TEST_F(AdListenerTest, FailureFieldsAndTheSubIdOfAnotherNetwork) {
  mgr.setConfig({{"mediation", QVariantList{placement("reward", "rewarded_video", "ur")}}});
  // "Cedar Bidding" is shortened to "cedar" by the known name inside it, while the id "cedar-42"
  // must come through unchanged.
  AdNetwork::shared().queueLoad("ur", Outcome::fill(100, "Cedar Bidding", "cedar-42", 0.01, "estimated"));
  ASSERT_TRUE(mgr.requestAd("reward", "application"));
  time.scheduler.advance(100);
  AdNetwork::shared().queueShowFailure("ur", {-5, "display failed"});
  // The load arrived at 100 and the show is tried at 500, so the failure's duration counts from
  // the load: 400 ms.
  time.scheduler.advance(400);
  ASSERT_TRUE(mgr.showAd("reward", "main"));
  time.scheduler.advance(0);
  EXPECT_EQ(heard.calls, (QStringList{"loaded:reward", "show_failed:reward:-5:display failed"}));
  const QVariantMap failed = eventOf("show_failed");
  EXPECT_EQ(failed.value("code"), -5);
  EXPECT_EQ(failed.value("message"), "display failed");
  EXPECT_EQ(failed.value("duration").toLongLong(), 400);
  EXPECT_EQ(failed.value("sub_platform"), "cedar");
  EXPECT_EQ(failed.value("sub_id"), "cedar-42");
  EXPECT_EQ(failed.value("format"), "rewarded_video");
  // A failed show names its network but carries no price, unlike the records of an ad that was
  // shown.
  EXPECT_FALSE(failed.contains("price"));
  EXPECT_FALSE(AdNetwork::shared().showingAdUnit().size());
  // The failure ends the show by itself: no ad unit is left showing and no close is recorded.
  EXPECT_TRUE(events.named("mediation", "close").empty());
}

TEST_F(AdListenerTest, ARewardedAdRewardsThenCloses) {
  mgr.setConfig({{"mediation", QVariantList{placement("reward", "rewarded_video", "ur2")}}});
  ASSERT_TRUE(mgr.requestAd("reward", "application"));
  time.scheduler.advance(300);
  ASSERT_TRUE(mgr.showAd("reward", "main"));
  // The time the ad stays on screen before it is closed; the reward's duration counts from the
  // impression and so comes to the same 1,000 ms.
  time.scheduler.advance(1'000);
  AdNetwork::shared().closeShowingAd();
  time.scheduler.advance(0);
  // The reward has to be heard before the close.
  EXPECT_EQ(heard.calls, (QStringList{"loaded:reward", "impression:reward", "rewarded:reward", "closed:reward"}));
  EXPECT_EQ(eventOf("rewarded").value("duration").toLongLong(), 1'000);
  // The one rewarded object of the ad unit loads again for the next request.
  ASSERT_TRUE(mgr.requestAd("reward", "application"));
  time.scheduler.advance(300);
  EXPECT_TRUE(mgr.isAdReady("reward"));
}

// Two placements on one rewarded ad unit: the later request takes over the unit's one
// object, so the earlier load is given up once it has timed out.
TEST_F(AdListenerTest, ARewardedLoadTakenOverByAnotherRequestIsLetGo) {
  mgr.setConfig({{"mediation", QVariantList{placement("r1", "rewarded_video", "shared-r"),
                                            placement("r2", "rewarded_video", "shared-r")}}});
  // The count covers every live listener in the process, so the checks below use the difference
  // from this starting value.
  const int listeners = BaseAdListener::liveCount();
  // One silent outcome for each of the three requests: nothing but the time-out can end a load
  // here.
  AdNetwork::shared().queueLoad("shared-r", Outcome::silent());
  AdNetwork::shared().queueLoad("shared-r", Outcome::silent());
  AdNetwork::shared().queueLoad("shared-r", Outcome::silent());
  ASSERT_TRUE(mgr.requestAd("r1", "application"));
  time.scheduler.advance(10'000);  // r1 timed out
  ASSERT_TRUE(mgr.requestAd("r2", "application"));
  // r1's listener stayed after its time-out, since a late fill could still come. The request for
  // r2 takes the shared object away from it, so only r2's listener is left.
  EXPECT_EQ(BaseAdListener::liveCount(), listeners + 1);
  time.scheduler.advance(5'000);
  ASSERT_TRUE(mgr.requestAd("r1", "application"));  // while r2 still waits
  // The clock reaches 20,000, which is r2's deadline (10,000 + 10,000). The second request for r1
  // was made at 15,000 and is not due until 25,000, so its listener is the one still alive and
  // only two failures have been heard.
  time.scheduler.advance(5'000);  // r2 times out, taken over
  EXPECT_EQ(BaseAdListener::liveCount(), listeners + 1);
  EXPECT_EQ(heard.calls, (QStringList{"load_failed:r1:-1:time out", "load_failed:r2:-1:time out"}));
}

TEST_F(AdListenerTest, AnImpressionWithoutAShowSceneCarriesAnEmptyOne) {
  mgr.setConfig({{"mediation", QVariantList{placement("inter", "interstitial", "u1")}}});
  ASSERT_TRUE(mgr.requestAd("inter", "application"));
  time.scheduler.advance(300);
  // A copy of the shared pointer keeps the listener alive through the direct call below, whatever
  // happens to the map entry meanwhile.
  const std::shared_ptr<BaseAdListener> listener = mgr.mListenerMap.value("u1");
  ASSERT_TRUE(listener);
  // Called without showAd(), so no scene was ever given for this advertisement.
  listener->onImpression();
  const QVariantMap impression = eventOf("impression");
  // Checked first because a missing field would also read as an empty string and pass the
  // comparison below.
  ASSERT_TRUE(impression.contains("show_scene"));
  EXPECT_EQ(impression.value("show_scene").toString(), "");
  EXPECT_EQ(heard.calls.last(), "impression:inter");
}

TEST_F(AdListenerTest, NativeLoadsCarryTheirLoaderAndAd) {
  mgr.setConfig({{"mediation", QVariantList{placement("native", "native", "un")}}});
  ASSERT_TRUE(mgr.requestAd("native", "application"));
  EXPECT_FALSE(mgr.mListenerMap.value("un")->mAdCache);  // built when the ad arrives
  time.scheduler.advance(300);
  const auto cache = mgr.mCacheMap.value("native");
  ASSERT_TRUE(cache);
  // The cache entry keeps the loader as well as the ad, and the general object pointer refers to
  // that same ad and not to the loader.
  EXPECT_TRUE(cache->mNativeAdLoader);
  ASSERT_TRUE(cache->mAd);
  EXPECT_EQ(cache->mAdObject.get(), cache->mAd.get());
  EXPECT_EQ(heard.calls, QStringList{"loaded:native"});
  // The paid record is already there although the ad was only loaded and never passed to showAd().
  EXPECT_EQ(events.named("mediation", "paid").size(), 1u);
}

// Loads that fail, a show that fails, a cache entry replaced by a newer load and a closed
// advertisement leave nothing behind.
TEST_F(AdListenerTest, NothingOutlivesItsAdvertisement) {
  // Clears what earlier tests left pending, so that the two starting counts do not include objects
  // about to go.
  drainEvents();
  const int ads = AdNetwork::liveAdObjectCount();
  const int listeners = BaseAdListener::liveCount();
  mgr.setConfig({{"mediation", QVariantList{placement("inter", "interstitial", "u1"),
                                            placement("banner", "banner", "ub"),
                                            placement("native", "native", "un")}}});
  // Sixty failing loads, three in each round. Advancing by exactly 100 ms lets all three fail,
  // which frees their placements for the next round's requests.
  for (int i = 0; i < 20; ++i) {
    for (const char* unit : {"u1", "ub", "un"}) AdNetwork::shared().queueLoad(unit, Outcome::fail(100));
    for (const char* key : {"inter", "banner", "native"}) ASSERT_TRUE(mgr.requestAd(key, "application"));
    time.scheduler.advance(100);
  }
  // A failed show.
  ASSERT_TRUE(mgr.requestAd("inter", "application"));
  time.scheduler.advance(300);
  AdNetwork::shared().queueShowFailure("u1", {-1, "no"});
  ASSERT_TRUE(mgr.showAd("inter", "main"));
  time.scheduler.advance(0);
  // A cache entry replaced by a newer load.
  ASSERT_TRUE(mgr.requestAd("inter", "application"));
  time.scheduler.advance(300);
  // The cached interstitial expires before it is shown, and the load that follows takes its place
  // in the cache; the replaced ad and its listener must go with the entry.
  AdNetwork::shared().expire("u1");
  ASSERT_TRUE(mgr.requestAd("inter", "application"));
  time.scheduler.advance(300);
  // Shown and closed.
  ASSERT_TRUE(mgr.showAd("inter", "main"));
  time.scheduler.advance(0);
  ASSERT_TRUE(AdNetwork::shared().closeShowingAd());
  // Longer than the 10-second deadline, so a timer that still held a listener would have run by
  // now and cannot affect the counts.
  time.scheduler.advance(11'000);  // every time-out has passed
  drainEvents();
  EXPECT_EQ(heard.calls.filter("closed").size(), 1);
  EXPECT_EQ(heard.calls.filter("show_failed").size(), 1);
  // Both counts must be back at their starting values exactly; even one object kept per failed
  // load would show as 60 too many.
  EXPECT_EQ(AdNetwork::liveAdObjectCount(), ads);
  EXPECT_EQ(BaseAdListener::liveCount(), listeners);
  EXPECT_TRUE(mgr.mListenerMap.isEmpty());
  EXPECT_TRUE(mgr.mCacheMap.isEmpty());
}

}  // namespace
