// Start-up: the launch order, the first screen, the foreground/background handlers and
// the launch-time advertising requests.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QPointer>

#include "AppDelegate.h"
#include "Commercial/SplashVC.h"
#include "Commercial/guide/GuidePageVC.h"
#include "platform/ui/Window.h"
#include "Common/Controller/ZTNavgationViewController.h"
#include "Core/UtilsLog.h"
#include "Module/Index/IndexViewController.h"
#include "QN/QNConfigMgr.h"
#include "QN/QNMediationMgr.h"
#include "SceneDelegate.h"
#include "platform/foundation/PathMonitor.h"
#include "localservice/LocalService.h"
#include <QtTest/QTest>
#include "platform/foundation/Scheduler.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/services/AdNetwork.h"
#include "platform/services/Analytics.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "support/ConfigTestSupport.h"

namespace {

// The placements the launch-time requests use, loadable at "application" and "impression".
QVariantMap placements() {
  // The three items share their scenes and differ in key, format and unit, so a load count read by
  // unit tells which placement was requested.
  auto item = [](const QString& key, const QString& format, const QString& unit) {
    return QVariantMap{{"key", key},
                       {"request_scene", QVariantList{"application", "impression", "splash"}},
                       {"show_scene", QVariantList{"splash_complete", "main"}},
                       {"mediation", QVariantMap{{"mediation_ad", QVariantMap{{"format", format}, {"id", unit}}}}}};
  };
  return {{"mediation", QVariantList{item("page_ad_new", "interstitial", "unit-new"),
                                     item("page_ad_splash", "splash", "unit-splash"),
                                     item("page_ad_inter", "interstitial", "unit-inter")}}};
}

}  // namespace

// The launch reports its steps through a trace hook, and the list is compared as a whole: a step
// missing, doubled or moved fails the test as much as a wrong name does.
TEST(Startup, LaunchRunsItsStepsInOrderAndLogsAlive) {
  EventLogRecorder events;
  QStringList steps;
  // The hook has to be in place before launch() and holds steps by reference, so it is cleared
  // again before the list goes out of scope.
  QNApplication::setLaunchTraceForTesting([&](const QString& s) { steps << s; });
  platform::Application app(std::make_unique<AppDelegate>(), std::make_unique<SceneDelegate>());
  EXPECT_TRUE(app.launch());
  QNApplication::setLaunchTraceForTesting(nullptr);
  EXPECT_EQ(steps, (QStringList{"crash", "initConfig", "cachedConfig", "probeMonitor", "attribution",
                                "startupMonitor", "alive", "observers", "onCreate"}));
  EXPECT_EQ(events.named("alive", "application").size(), 1u);
  EXPECT_TRUE(platform::Analytics::shared().isConfigured());
  EXPECT_TRUE(app.isRegisteredForRemoteNotifications());
}

// With hasShowGuide false the stack starts at GuidePageVC, with true at SplashVC.
TEST(Startup, FirstScreenIsTheGuideUntilItHasBeenShown) {
  struct Case {
    bool hasShowGuide;
    bool expectSplash;
  } cases[] = {{false, false}, {true, true}};
  for (const Case& c : cases) {
    platform::UserDefaults::standard().set("hasShowGuide", c.hasShowGuide);
    // A fresh delegate for both cases, made after the flag is written, because willConnect() is
    // what builds the window and chooses its first screen.
    SceneDelegate delegate;
    platform::Scene scene;
    delegate.willConnect(scene);
    ASSERT_NE(delegate.window(), nullptr);
    auto* nav = dynamic_cast<ZTNavgationViewController*>(delegate.window()->rootViewController());
    ASSERT_NE(nav, nullptr);
    ASSERT_EQ(nav->viewControllers().size(), 1);
    platform::ViewController* first = nav->viewControllers().first();
    // Both types are checked in both cases, so a first screen of some third kind fails as well.
    EXPECT_EQ(dynamic_cast<SplashVC*>(first) != nullptr, c.expectSplash);
    EXPECT_EQ(dynamic_cast<GuidePageVC*>(first) != nullptr, !c.expectSplash);
    EXPECT_EQ(delegate.window()->size(), QSize(390, 844));
  }
}

TEST(Startup, FinishingTheGuideStoresItAndOpensTheMainScreen) {
  // The key is removed rather than set to false, so the stored value at the end can only come from
  // finishing the guide.
  platform::UserDefaults::standard().remove("hasShowGuide");
  platform::Window window;
  auto* guide = new GuidePageVC();
  window.setRootViewController(new ZTNavgationViewController(guide));
  window.makeKeyAndVisible();
  guide->onBtnClick("manual", true);
  // Work that the click leaves on the main queue has to run before the window is looked at.
  drainMainQueue();
  EXPECT_TRUE(platform::UserDefaults::standard().boolForKey("hasShowGuide"));
  // The root is read from the window again, since finishing the guide may put another controller
  // in place of the one set above.
  auto* nav = dynamic_cast<ZTNavgationViewController*>(window.rootViewController());
  ASSERT_NE(nav, nullptr);
  // One controller in the stack means the guide is not left beneath the main screen to go back to.
  ASSERT_EQ(nav->viewControllers().size(), 1);
  EXPECT_NE(dynamic_cast<IndexViewController*>(nav->viewControllers().first()), nullptr);
}

TEST(Startup, ThreeReturnsToTheForegroundLeaveOneUploadTimer) {
  // Virtual time comes before the delegate, so the timers it starts are counted by this scheduler.
  platform::ScopedVirtualTime time;
  AppDelegate delegate;
  platform::Notification n;
  for (int i = 0; i < 3; ++i) {
    delegate.applicationEnterBackground(n);
    delegate.applicationEnterForeground(n);
  }
  // A timer added at each return without ending the last would make this 3.
  EXPECT_EQ(time.scheduler.activeTimerCount(), 1);
  // The delegate's own pointer must refer to the timer still running, not to one already stopped.
  ASSERT_TRUE(delegate.timer);
  EXPECT_TRUE(delegate.timer->isValid());
}

TEST(Startup, BackgroundLogsThePageOnlyWhenThereIsARootScreen) {
  EventLogRecorder events;
  AppDelegate delegate;
  platform::Notification n;
  delegate.applicationEnterBackground(n);
  EXPECT_TRUE(events.named("home", "click").empty());

  // The flag decides the page name expected at the end: with no guide shown yet, GuidePageVC is
  // the root.
  platform::UserDefaults::standard().set("hasShowGuide", false);
  SceneDelegate scene;
  platform::Scene s;
  scene.willConnect(s);
  delegate.applicationEnterBackground(n);
  auto clicks = events.named("home", "click");
  // The recorder has run since the start, so one event in total also confirms that the first call,
  // made without a window, added none.
  ASSERT_EQ(clicks.size(), 1u);
  EXPECT_EQ(clicks[0].params.value("page").toString(), "Pellora.GuidePageVC");
}

class LaunchAds : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::AdNetwork::shared().resetForTesting();
    platform::AdNetwork::shared().script().defaultLoad.delayMs = 60'000;  // loads stay pending
    QNMediationMgr::shared().setConfig(placements());
    bool started = false;
    // The ad network reports its start through the callback. The queue is drained and the flag
    // checked, so a test does not go on with a network that is not ready.
    platform::AdNetwork::shared().initialize({"key", {}}, nullptr, [&] { started = true; });
    drainMainQueue();
    ASSERT_TRUE(started);
    // Set by hand in place of parsing a configuration; requestApplicationAd() does nothing while
    // this is false.
    QNConfigMgr::shared().mIsConfigLoaded = true;
  }
  // The listener comes from the delegate, which goes with the fixture, while the manager is
  // process-wide and would keep it into later work.
  void TearDown() override { QNMediationMgr::shared().removeListener(delegate.advertisingListener()); }
  int loads(const char* unit) { return platform::AdNetwork::shared().loadCount(unit); }
  AppDelegate delegate;
};

// Each case runs in a process of its own (the managers are process-wide).
class LaunchAdsBothTriggers : public LaunchAds, public ::testing::WithParamInterface<bool> {};

// Four triggers come one after another: creation, the end of the ad start-up, a configuration
// update and a direct call. Together they may load a placement once, and unit-new just when the
// flag is set.
TEST_P(LaunchAdsBothTriggers, RequestEachPlacementOnce) {
  const bool shouldShowInterNew = GetParam();
  platform::UserDefaults::standard().set("shouldShowInterNew", shouldShowInterNew);
  // The application here is merely the argument onCreate() takes; the delegate under test is the
  // fixture's.
  platform::Application app(nullptr, nullptr);
  delegate.onCreate(app, {});
  delegate.advertisingListener()->onInitComplete();
  platform::NotificationCenter::defaultCenter().post("config_update_notification");
  delegate.requestApplicationAd();
  drainMainQueue();
  EXPECT_EQ(loads("unit-new"), shouldShowInterNew ? 1 : 0);
  EXPECT_EQ(loads("unit-splash"), 1);
  EXPECT_EQ(loads("unit-inter"), 1);
  EXPECT_TRUE(delegate.hasRequestAd);
}

INSTANTIATE_TEST_SUITE_P(ShouldShowInterNew, LaunchAdsBothTriggers, ::testing::Bool());

TEST_F(LaunchAds, NothingIsRequestedBeforeAConfigurationIsParsed) {
  // Undoes what SetUp set, giving the state before a configuration has been parsed.
  QNConfigMgr::shared().mIsConfigLoaded = false;
  delegate.requestApplicationAd();
  // The refused call must leave hasRequestAd false, or the later call, made once the configuration
  // is there, would be taken for a repeat.
  EXPECT_FALSE(delegate.hasRequestAd);
  EXPECT_EQ(loads("unit-splash"), 0);
  QNConfigMgr::shared().mIsConfigLoaded = true;
  delegate.requestApplicationAd();
  EXPECT_TRUE(delegate.hasRequestAd);
  EXPECT_EQ(loads("unit-splash"), 1);
}

TEST_F(LaunchAds, ClosingAnInterstitialRequestsItAgainAtImpression) {
  platform::Application app(nullptr, nullptr);
  delegate.onCreate(app, {});
  EventLogRecorder events;
  delegate.advertisingListener()->onAdClosed(MediationInfo{"page_ad_splash", AD_FORMAT::SPLASH});
  // Zero here covers both the closed splash and onCreate() before it, so the single load below
  // belongs to the closed interstitial.
  EXPECT_EQ(loads("unit-inter"), 0);
  EXPECT_EQ(loads("unit-splash"), 0);
  delegate.advertisingListener()->onAdClosed(MediationInfo{"page_ad_inter", AD_FORMAT::INTERSTITIAL});
  EXPECT_EQ(loads("unit-inter"), 1);
}

// The two start-up monitors against a scripted network path and the local service.
class StartupNetwork : public ::testing::Test {
 protected:
  void SetUp() override {
    // The application launches with the build's keys; so does this service.
    ASSERT_TRUE(service.start());
    // The address is known once the service has started, and must be set before launch() so that
    // the application's requests go there.
    qputenv("PELLORA_SERVICE_URL", service.baseUrl().toUtf8());
    platform::PathSource::setSharedForTesting(&path);  // left installed: monitors outlive the test
  }
  void TearDown() override { qunsetenv("PELLORA_SERVICE_URL"); }
  int probes() const {
    int n = 0;
    // The probe is a plain request for "/", which the service files under Unknown; the path check
    // keeps other unknown requests out of the count.
    for (const auto& r : service.requests(localservice::Operation::Unknown))
      if (r.path == "/") ++n;
    return n;
  }
  int configRequests() const { return service.requests(localservice::Operation::Configuration).size(); }
  // The tests script the path before calling this, so the monitors meet that state when they
  // start. A failed ASSERT in here leaves this function but does not stop the calling test.
  void launch() {
    app = std::make_unique<platform::Application>(std::make_unique<AppDelegate>(), std::make_unique<SceneDelegate>());
    ASSERT_TRUE(app->launch());
  }
  localservice::LocalService service;
  // Never destroyed: the probe monitor keeps watching it until the process ends.
  platform::ScriptedPathSource& path = *new platform::ScriptedPathSource;
  // Declared after the service and so destroyed before it.
  std::unique_ptr<platform::Application> app;
};

TEST_F(StartupNetwork, WithNetworkTheProbeWaitsForTheFirstLossAndIsSentOnce) {
  path.setSatisfied(true);
  launch();
  ASSERT_TRUE(QTest::qWaitFor([&] { return configRequests() >= 1; }, 10000));
  // The configuration request has arrived by now, so the start is under way and still no probe has
  // been sent.
  EXPECT_EQ(probes(), 0);
  path.setSatisfied(false);
  ASSERT_TRUE(QTest::qWaitFor([&] { return probes() == 1; }, 10000));
  // A second loss: were the probe sent at each loss, the count would reach 2.
  path.setSatisfied(true);
  path.setSatisfied(false);
  // That nothing comes cannot be waited for, so a further probe gets 300 ms to show up.
  QTest::qWait(300);
  EXPECT_EQ(probes(), 1);
}

TEST_F(StartupNetwork, WithoutNetworkTheStartWaitsForAPath) {
  path.setSatisfied(false);
  launch();
  // A path missing from the start counts as the first loss. The probe still arrives, because the
  // path is scripted and the connection to the local service works throughout.
  ASSERT_TRUE(QTest::qWaitFor([&] { return probes() == 1; }, 10000));
  QTest::qWait(200);
  EXPECT_EQ(configRequests(), 0);
  path.setSatisfied(true);
  EXPECT_TRUE(QTest::qWaitFor([&] { return configRequests() >= 1; }, 10000));
}
