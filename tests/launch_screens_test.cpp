// The splash screen, its clock and the warm-start ad screen, on virtual time against the
// simulated ad network.
#include <gtest/gtest.h>

#include <QPointer>

#include <functional>

#include "Commercial/HotSplashAdVC.h"
#include "Commercial/SplashVC.h"
#include "Commercial/SplashView.h"
#include "Commercial/guide/GuidePageVC.h"
#include "Common/Controller/ZTNavgationViewController.h"
#include "Core/AppStatusMgr.h"
#include "Module/Index/IndexViewController.h"
#include "QN/AppConfigMgr.h"
#include "QN/QNConfigMgr.h"
#include "QN/QNMediationMgr.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/Scheduler.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/ImageAssets.h"
#include "platform/ui/ImageView.h"
#include "platform/services/AdNetwork.h"
#include "platform/ui/Window.h"
#include "support/ConfigTestSupport.h"
#include "support/DrainEvents.h"
#include "support/MediationTestSupport.h"
#include "support/ScopedShared.h"

namespace {

using platform::AdNetwork;
using Outcome = platform::AdNetwork::LoadOutcome;

// Moves virtual time a millisecond at a time until `done` holds; the time it held, or -1.
qint64 advanceUntil(platform::VirtualScheduler& s, const std::function<bool()>& done, qint64 limitMs) {
  // The condition is tested before each step, so one that already holds costs no time. With a
  // limit of 9000 the loop tests at 0 to 9000 ms and then steps once more, which is why the last
  // line tests again at 9001.
  for (qint64 i = 0; i <= limitMs; ++i) {
    if (done()) return s.monotonicMs();
    s.advance(1);
  }
  return done() ? s.monotonicMs() : -1;
}

// ---- the clock ----------------------------------------------------------------------

TEST(SplashClock, RunsTheRestOfTheBarOverTheDurationAndCompletesOnce) {
  // The bar moves in steps of a thousandth, and the tick is the duration divided by the steps
  // left. From 0.75 over half a second that is 250 steps in 500 ms, so 2 ms. A quarter of a second
  // for the whole bar would need 0.25 ms, finer than the millisecond clock, so several steps share
  // a tick.
  struct Case {
    float from;
    float seconds;
    qint64 endMs;  // the bar's end, within one tick after
    qint64 tickMs;
  } cases[] = {
      {0, 8, 8000, 8},        // 1,000 ticks of 8 ms
      {0.75f, 0.5f, 500, 2},  // 250 ticks of 2 ms
      {0, 0.25f, 250, 1},     // a quarter-millisecond step: four steps a tick
      {0.5f, 2, 2000, 4},
  };
  for (const Case& c : cases) {
    platform::ScopedVirtualTime time;
    SplashView view;
    view.progressView()->setProgress(c.from);
    int done = 0;
    view.startProgress(c.seconds, [&] { ++done; });
    // In the first case this stops at 7991 ms, short of the end by more than a tick, and the next
    // advance of 17 ms reaches 8008. The spare tick is there because adding a thousandth as a
    // float a thousand times need not land exactly on 1.
    time.scheduler.advance(c.endMs - c.tickMs - 1);
    EXPECT_EQ(done, 0) << c.from << " " << c.seconds;
    EXPECT_LT(view.progressView()->progress(), 1.0f);
    time.scheduler.advance(2 * c.tickMs + 1);
    EXPECT_EQ(done, 1) << c.from << " " << c.seconds;
    EXPECT_EQ(view.progressView()->progress(), 1.0f);
    // A timer still running after the end would call the completion again within this second.
    time.scheduler.advance(1000);
    EXPECT_EQ(done, 1);
    ASSERT_TRUE(view.mTimer);  // kept once run out
    EXPECT_FALSE(view.mTimer->isValid());
  }
}

// After 6000 ms at 8 ms a tick, 750 steps are done and the bar stands at 0.75. The second start
// begins from there, so it has 250 steps to spread over 500 ms.
TEST(SplashClock, ANewStartReplacesTheRunningOneAndItsCompletion) {
  platform::ScopedVirtualTime time;
  SplashView view;
  QStringList done;
  view.startProgress(8, [&] { done << "first"; });
  time.scheduler.advance(6000);
  const float at = view.progressView()->progress();
  EXPECT_NEAR(at, 0.75f, 0.002f);
  view.startProgress(0.5f, [&] { done << "second"; });
  time.scheduler.advance(510);
  // Long enough for the first run to reach its own end at 8 seconds if its timer had survived; its
  // completion would then add "first" to the list.
  time.scheduler.advance(10000);
  EXPECT_EQ(done, QStringList{"second"});
}

TEST(SplashClock, AStartFromAnotherThreadBeginsOnTheMainThread) {
  platform::ScopedVirtualTime time;
  SplashView view;
  // Written on the worker thread and polled here, hence atomic. The plain flag below is enough for
  // the completion, which runs on the main thread as virtual time advances.
  std::atomic<bool> called{false};
  bool done = false;
  platform::Dispatch::global([&] {
    view.startProgress(0.1f, [&] { done = true; });
    called = true;
  });
  ASSERT_TRUE(processEventsUntil([&] { return called.load(); }));
  // The worker's call merely queues the start for the main thread. Until that queue has run there
  // is no timer, and advancing the clock would move nothing.
  drainMainQueue();
  ASSERT_TRUE(view.mTimer);
  time.scheduler.advance(110);
  EXPECT_TRUE(done);
}

TEST(SplashViewPicture, TheLaunchPictureIsShownFromTheFirstPaintDrawnAheadOrNot) {
  for (const bool ahead : {true, false}) {
    if (ahead) SplashView::prefetchLaunchPictures();
    SplashView view;
    view.resize(390, 844);
    EXPECT_TRUE(view.launchImageView()->image().isNull());  // taken when first painted
    // Grabbing renders the widget and so makes it paint, without a window on screen. The
    // comparison with the picture has to come after it, since the image view is still empty
    // before.
    const QImage shown = view.grab().toImage();
    const QImage picture = platform::imageNamed(QStringLiteral("launchBg"));
    ASSERT_FALSE(view.launchImageView()->image().isNull()) << ahead;
    EXPECT_EQ(view.launchImageView()->image(), picture) << ahead;
    // Below the logo the screen is the picture itself.
    EXPECT_EQ(shown.pixel(195, 800), picture.pixel(195, 800)) << ahead;
  }
}

// ---- the splash screen --------------------------------------------------------------

QVariantMap launchPlacements(const QStringList& splashShowScenes = {"splash_complete"}) {
  const QStringList scenes{"application", "splash", "impression"};
  // The four placements share their load scenes, so requests from "application" and "splash" are
  // both accepted. The splash placement's show scenes are the caller's choice: with "main" instead
  // of "splash_complete" its ad still loads but is refused when the splash screen tries to show
  // it.
  return {{"mediation", QVariantList{placement("page_ad_splash", "splash", "unit-splash", scenes, splashShowScenes),
                                     placement("page_ad_new", "interstitial", "unit-new", scenes, {"main"}),
                                     placement("page_ad_inter", "interstitial", "unit-inter", scenes, {"main"}),
                                     placement("page_ad_reward", "rewarded_video", "unit-reward", scenes, {"main"})}}};
}

// Shared ground for the cold and warm launch tests. Members are destroyed in reverse order, so the
// window goes before the event recorder and the virtual clock that its screens may still use.
class LaunchScreenTest : public ::testing::Test {
 protected:
  // Tests that loop over cases call this again for each round, so it has to put the shared
  // singletons back by itself and not count on a fresh process. The two defaults choose the plain
  // path: the guide is finished, and the new user's interstitial is not owed.
  void SetUp() override {
    AdNetwork::shared().resetForTesting();
    platform::Bundle::main().setInfoValueForTesting("MediationSdkKey", "sdk-key");
    QNConfigMgr::shared().mIsConfigLoaded = true;
    platform::UserDefaults::standard().set("hasShowGuide", true);
    platform::UserDefaults::standard().set("shouldShowInterNew", false);
  }
  // The ad is closed while its screen still exists to hear it. The window then releases the
  // screens, and draining runs their deferred deletion while the virtual clock is still installed.
  void TearDown() override {
    AdNetwork::shared().closeShowingAd();
    window.reset();
    drainEvents();
  }
  void configure(const QStringList& splashShowScenes = {"splash_complete"}) {
    QNMediationMgr::shared().setConfig(launchPlacements(splashShowScenes));
  }
  // The mediation service starts; listeners registered by then hear it.
  void startAds() {
    // Advancing by zero runs what is due now without moving the clock, and the drain delivers what
    // that queued for the main thread. Waits measured around this call therefore still start at
    // the same instant.
    QNMediationMgr::shared().initSdk();
    time.scheduler.advance(0);
    drainMainQueue();
  }
  // Counts loads since the network was last reset, which SetUp does, so each round of a looped
  // test starts from zero.
  int loads(const char* unit) { return AdNetwork::shared().loadCount(unit); }

  platform::ScopedVirtualTime time;
  EventLogRecorder events;
  std::unique_ptr<platform::Window> window = std::make_unique<platform::Window>();
};

class SplashScreen : public LaunchScreenTest {
 protected:
  // The splash screen is put on a navigation stack, as its successor takes the root place there.
  // The last drain runs whatever showing the screen queued, so listeners are in place before a
  // test starts the ad service.
  void launch() {
    splash = new SplashVC();
    window->setRootViewController(new ZTNavgationViewController(splash));
    window->makeKeyAndVisible();
    drainMainQueue();
  }
  // Gives the bottom of the stack, which is where the main screen or the guide ends up. It is null
  // when the window's root is no navigation controller or its stack is empty, so callers must cast
  // and test the result.
  platform::ViewController* rootScreen() const {
    auto* nav = dynamic_cast<platform::NavigationController*>(window->rootViewController());
    return nav && !nav->viewControllers().isEmpty() ? nav->viewControllers().first() : nullptr;
  }
  bool inMain() const { return dynamic_cast<IndexViewController*>(rootScreen()) != nullptr; }
  // Returns an absolute virtual time, or -1 when the limit passes, which fails a lower bound.
  // Tests with several rounds subtract their own start, because the clock runs on from one round
  // to the next.
  qint64 mainAt(qint64 limitMs) { return advanceUntil(time.scheduler, [this] { return inMain(); }, limitMs); }
  // A guarded pointer, because the screen is deleted some time after another screen has taken its
  // place.
  QPointer<SplashVC> splash;
};

TEST_F(SplashScreen, WithoutTheAdServiceTheMainScreenOpensWhenTheWaitRunsOut) {
  // The ad service is never started here, so the screen has nothing to request with and the whole
  // bar has to run: 1,000 steps of 8 ms.
  configure();
  launch();
  const qint64 at = mainAt(9000);
  EXPECT_GE(at, 8000);
  EXPECT_LE(at, 8008);  // the 1,001st tick of 8 ms at the latest
  for (const char* unit : {"unit-splash", "unit-new", "unit-inter", "unit-reward"}) EXPECT_EQ(loads(unit), 0) << unit;
}

TEST_F(SplashScreen, ALoadedAdIsShownAndItsCloseOpensTheMainScreen) {
  configure();
  launch();
  // The service starts after the screen is up, so the screen's listener hears it and sends its
  // requests. The opposite order is a case of its own further down, and there no ad is shown.
  startAds();
  EXPECT_TRUE(splash->isInitSdkComplete);
  EXPECT_TRUE(splash->splashAdHasRequest);
  EXPECT_EQ(loads("unit-splash"), 1);
  EXPECT_EQ(loads("unit-inter"), 1);
  EXPECT_EQ(loads("unit-reward"), 1);
  time.scheduler.advance(300);
  drainMainQueue();
  EXPECT_EQ(AdNetwork::shared().showingAdUnit(), "unit-splash");
  // The screen gives up its active-status handler once the ad is up, so the application becoming
  // active again behind the ad cannot push the bar on.
  EXPECT_EQ(AppStatusMgr::shared().onActiveStatusChangeDelegate, nullptr);
  time.scheduler.advance(20000);  // the clock runs out with the ad on screen: nothing
  EXPECT_FALSE(inMain());
  ASSERT_TRUE(AdNetwork::shared().closeShowingAd());
  time.scheduler.advance(0);
  drainMainQueue();
  EXPECT_TRUE(inMain());
}

TEST_F(SplashScreen, BehindAShownAdTheMainScreenIsMadeAheadAndItsCloseShowsThatOne) {
  // With the new user's interstitial owed the main screen shows it as it loads: nothing is
  // made ahead then.
  for (const bool interstitialOwed : {false, true}) {
    SCOPED_TRACE(interstitialOwed);
    // Each round gets fresh shared state. The round without the interstitial comes first, so the
    // recorder holds no homepage events from an earlier main screen when that round checks for
    // none.
    SetUp();
    platform::UserDefaults::standard().set("shouldShowInterNew", interstitialOwed);
    configure();
    launch();
    startAds();
    // The application's own request, at its own scene, when the screen asks for the
    // interstitial instead.
    if (interstitialOwed) {
      ASSERT_TRUE(QNMediationMgr::shared().requestAd("page_ad_splash", "application"));
    }
    time.scheduler.advance(300);
    drainMainQueue();
    ASSERT_EQ(AdNetwork::shared().showingAdUnit(), "unit-splash");
    drainEvents();
    // A main screen made ahead is kept as a child of the splash screen, which is how the test
    // finds it before it becomes root.
    EXPECT_EQ(splash->findChild<IndexViewController*>(), nullptr);  // not in the showing's turns
    time.scheduler.advance(SplashVC::kPrepareMainAfterAdMs);
    drainEvents();
    auto* ahead = splash->findChild<IndexViewController*>();
    EXPECT_FALSE(inMain());
    if (interstitialOwed) {
      EXPECT_EQ(ahead, nullptr);
    } else {
      ASSERT_NE(ahead, nullptr);
      // Made and laid out at the window's size, but not on screen: it has not appeared.
      ASSERT_TRUE(ahead->isViewLoaded());
      EXPECT_EQ(ahead->view()->size(), window->size());
      EXPECT_FALSE(ahead->view()->isVisible());
      EXPECT_TRUE(events.named("homepage").empty());
    }
    ASSERT_TRUE(AdNetwork::shared().closeShowingAd());
    time.scheduler.advance(0);
    drainMainQueue();
    ASSERT_TRUE(inMain());
    if (!interstitialOwed) {
      // The same object has to become root. A second main screen made at the close would waste the
      // one prepared, and the single "homepage/show" event confirms that it appears once.
      EXPECT_EQ(rootScreen(), ahead);
      EXPECT_EQ(events.names("homepage"), QStringList{"homepage/show"});
    }
    EXPECT_TRUE(rootScreen()->view()->isVisible());
    // Replacing the window destroys this round's screens, and draining completes their deferred
    // deletion. Otherwise they could still react to the next round's ads.
    window = std::make_unique<platform::Window>();
    drainEvents();
  }
}

// A failure restarts the bar with half a second for what is left of it. Failing at 6000 ms gives
// 6500. A silent load is given up after 10 seconds, so the wait is raised to 12 seconds there;
// with 8 the bar would run out first and the time-out would never matter.
TEST_F(SplashScreen, ALoadFailureCutsTheWaitToHalfASecond) {
  struct Case {
    Outcome outcome;
    double splashTimeout;
    qint64 mainMs;
  } cases[] = {
      {Outcome::fail(6000), 8000, 6500},
      {Outcome::silent(), 12000, 10500},  // the manager's 10-second time-out
  };
  for (const Case& c : cases) {
    SetUp();
    AdNetwork::shared().queueLoad("unit-splash", c.outcome);
    AppConfigMgr::shared().mConfigBean.splash_timeout = c.splashTimeout;
    configure();
    // The second round starts on a clock the first has already moved, so the result has to be
    // relative.
    const qint64 start = time.scheduler.monotonicMs();
    launch();
    startAds();
    const qint64 at = mainAt(20000) - start;
    EXPECT_GE(at, c.mainMs - 2) << c.mainMs;
    EXPECT_LE(at, c.mainMs + 4) << c.mainMs;
    window = std::make_unique<platform::Window>();
    drainEvents();
  }
}

TEST_F(SplashScreen, AnAdThatCannotBeShownOpensTheMainScreenAtOnceAndOnce) {
  for (bool displayFailure : {false, true}) {
    SetUp();
    // The rounds differ in the splash placement's show scenes, so the configuration left by the
    // round before is dropped first.
    QNMediationMgr::shared().mConfigMap.clear();
    // Refused: "splash_complete" is not one of the placement's show scenes.
    configure(displayFailure ? QStringList{"splash_complete"} : QStringList{"main"});
    if (displayFailure) AdNetwork::shared().queueShowFailure("unit-splash", {-23, "display failed"});
    const qint64 start = time.scheduler.monotonicMs();
    launch();
    startAds();
    const qint64 at = mainAt(2000) - start;
    EXPECT_GE(at, 300) << displayFailure;
    EXPECT_LE(at, 301) << displayFailure;
    platform::ViewController* main = rootScreen();
    // Ten seconds is more than the full wait. If the bar were still running, its end would open a
    // second main screen, and the root would no longer be the one noted above.
    time.scheduler.advance(10000);
    drainEvents();
    EXPECT_EQ(rootScreen(), main) << displayFailure;
    window = std::make_unique<platform::Window>();
    drainEvents();
  }
}

TEST_F(SplashScreen, WithTheNewUserInterstitialTheScreenRequestsItButStillShowsTheApplicationsSplashAd) {
  platform::UserDefaults::standard().set("shouldShowInterNew", true);
  configure();
  launch();
  startAds();
  EXPECT_EQ(loads("unit-new"), 1);
  EXPECT_EQ(loads("unit-splash"), 0);
  // The flag stands for a request made by this screen. It stays false here, yet the screen shows
  // the splash ad when it loads, because it reacts to the placement's load whoever asked for it.
  EXPECT_FALSE(splash->splashAdHasRequest);
  // The application's own request, at its own scene.
  ASSERT_TRUE(QNMediationMgr::shared().requestAd("page_ad_splash", "application"));
  time.scheduler.advance(300);
  drainMainQueue();
  EXPECT_EQ(AdNetwork::shared().showingAdUnit(), "unit-splash");
}

TEST_F(SplashScreen, WhenTheServiceStartedBeforeTheScreenListenedNoAdIsShown) {
  configure();
  // The start is announced before the screen exists, so the screen never marks the service as
  // ready. The ad does load at 300 ms, but it is left unused and the bar runs its full time.
  startAds();
  launch();
  ASSERT_TRUE(QNMediationMgr::shared().requestAd("page_ad_splash", "application"));
  time.scheduler.advance(300);
  drainMainQueue();
  EXPECT_EQ(AdNetwork::shared().showingAdUnit(), "");
  EXPECT_FALSE(splash->isInitSdkComplete);
  const qint64 at = mainAt(9000);
  EXPECT_GE(at, 8000);
  EXPECT_LE(at, 8008);
}

TEST_F(SplashScreen, BecomingActiveAddsOneTickWhileWaitingAndNothingOnceTheAdShows) {
  configure();
  launch();
  time.scheduler.advance(1000);
  const float before = splash->splashUIView->progressView()->progress();
  AppStatusMgr::shared().becomeNoActive();
  AppStatusMgr::shared().becomeActive();
  // No virtual time passes, so no timer tick can account for a change: the difference of 0.001 is
  // the one step that becoming active adds.
  time.scheduler.advance(0);
  EXPECT_NEAR(splash->splashUIView->progressView()->progress() - before, 0.001f, 1e-5);

  startAds();
  time.scheduler.advance(300);
  drainMainQueue();
  ASSERT_EQ(AdNetwork::shared().showingAdUnit(), "unit-splash");
  const float shown = splash->splashUIView->progressView()->progress();
  AppStatusMgr::shared().becomeActive();
  time.scheduler.advance(0);
  // Exact equality is meant. With the handler gone nothing is added to the bar, so there is no
  // rounding to allow for.
  EXPECT_EQ(splash->splashUIView->progressView()->progress(), shown);
}

TEST_F(SplashScreen, WithoutTheGuideFinishedTheGuideBecomesTheRoot) {
  platform::UserDefaults::standard().set("hasShowGuide", false);
  configure();
  launch();
  // Two milliseconds past the latest possible tick, 8008, so the wait has certainly ended.
  time.scheduler.advance(8010);
  drainMainQueue();
  EXPECT_NE(dynamic_cast<GuidePageVC*>(rootScreen()), nullptr);
}

TEST_F(SplashScreen, ReleasedItClearsOnlyItsOwnActiveHandler) {
  configure();
  launch();
  ASSERT_TRUE(AppStatusMgr::shared().onActiveStatusChangeDelegate);
  time.scheduler.advance(8010);  // the guide or main screen is root; the splash goes
  bool othersCalled = false;
  // Another owner takes the handler over while the splash screen still awaits deletion. The
  // screen's destruction in the drain below must leave this new handler alone, which the call
  // through it then proves.
  AppStatusMgr::shared().onActiveStatusChangeDelegate = [&](bool) { othersCalled = true; };
  drainEvents();
  EXPECT_TRUE(splash.isNull());
  ASSERT_TRUE(AppStatusMgr::shared().onActiveStatusChangeDelegate);
  AppStatusMgr::shared().becomeNoActive();
  EXPECT_TRUE(othersCalled);
}

// ---- the warm-start ad screen -------------------------------------------------------

class WarmStart : public LaunchScreenTest {
 protected:
  // The base set-up has to come first, since it clears the ad network. A plain controller stands
  // in as the screen the application was on, and a looped test needs a new one because every round
  // ends with a new window.
  void SetUp() override {
    LaunchScreenTest::SetUp();
    root = new platform::ViewController;
    window->setRootViewController(root);
    window->makeKeyAndVisible();
  }
  void present() {
    hot = new HotSplashAdVC();
    root->present(hot, false);
    drainMainQueue();
  }
  // Asks the presenting side, so it can be used even after the ad screen itself has been deleted.
  bool dismissed() const { return root->presentedViewController() == nullptr; }
  qint64 dismissedAt(qint64 limitMs) {
    return advanceUntil(time.scheduler, [this] { return dismissed(); }, limitMs);
  }
  platform::ViewController* root = nullptr;
  QPointer<HotSplashAdVC> hot;
};

TEST_F(WarmStart, AnAdCachedAtLoadIsShownWithoutARequest) {
  configure();
  startAds();
  ASSERT_TRUE(QNMediationMgr::shared().requestAd("page_ad_splash", "application"));
  time.scheduler.advance(300);
  drainMainQueue();
  ASSERT_TRUE(QNMediationMgr::shared().isAdReady("page_ad_splash"));
  present();
  EXPECT_EQ(AdNetwork::shared().showingAdUnit(), "unit-splash");
  // The one load is the application's. A count of two would mean the screen had asked for an ad
  // while one was ready.
  EXPECT_EQ(loads("unit-splash"), 1);
  time.scheduler.advance(20000);
  EXPECT_FALSE(dismissed());
  AdNetwork::shared().closeShowingAd();
  time.scheduler.advance(0);
  drainMainQueue();
  EXPECT_TRUE(dismissed());
}

// A silent load would be given up after 10 seconds, so the 8-second wait ends first. A failure at
// 3000 ms leaves half a second, hence 3500. When the ad loads but cannot be shown, the screen
// leaves at the load itself, after 300 ms. The upper bound allows one 8 ms tick of the full bar.
TEST_F(WarmStart, TheScreenLeavesAsItsAdFaresOrWhenTheWaitRunsOut) {
  enum class Setup { Silent, LoadFailure, ShowRefused, DisplayFailure };
  struct Case {
    Setup setup;
    qint64 dismissedMs;
  } cases[] = {
      {Setup::Silent, 8000},          // the wait runs out first
      {Setup::LoadFailure, 3500},     // half a second after the failure
      {Setup::ShowRefused, 300},      // at the load
      {Setup::DisplayFailure, 300},
  };
  for (const Case& c : cases) {
    SetUp();
    QNMediationMgr::shared().mConfigMap.clear();
    configure(c.setup == Setup::ShowRefused ? QStringList{"main"} : QStringList{"splash_complete"});
    startAds();
    if (c.setup == Setup::Silent) AdNetwork::shared().queueLoad("unit-splash", Outcome::silent());
    if (c.setup == Setup::LoadFailure) AdNetwork::shared().queueLoad("unit-splash", Outcome::fail(3000));
    if (c.setup == Setup::DisplayFailure) AdNetwork::shared().queueShowFailure("unit-splash", {-23, "display failed"});
    const qint64 start = time.scheduler.monotonicMs();
    present();
    EXPECT_EQ(loads("unit-splash"), 1);
    const qint64 at = dismissedAt(12000) - start;
    EXPECT_GE(at, c.dismissedMs - 2) << int(c.setup);
    EXPECT_LE(at, c.dismissedMs + 8) << int(c.setup);
    // By now the screen may have been deleted or may just be marked as dismissed; both count as
    // gone.
    EXPECT_TRUE(!hot || hot->hasDismissed()) << int(c.setup);
    // Lets anything still pending run out before the next round, such as the manager's 10-second
    // time-out of the silent load, which falls after this screen has left.
    time.scheduler.advance(12000);
    AdNetwork::shared().closeShowingAd();
    window = std::make_unique<platform::Window>();
    drainEvents();
  }
}

TEST_F(WarmStart, AnAdLoadedForAnotherRequesterIsShownHere) {
  configure();
  startAds();
  // The slow fill is queued before the request that will use it, so the ad is still loading when
  // the screen comes up.
  AdNetwork::shared().queueLoad("unit-splash", Outcome::fill(2000));
  ASSERT_TRUE(QNMediationMgr::shared().requestAd("page_ad_splash", "application"));
  present();
  EXPECT_EQ(loads("unit-splash"), 1);  // the screen's own request is refused: one is loading
  time.scheduler.advance(2000);
  drainMainQueue();
  EXPECT_EQ(AdNetwork::shared().showingAdUnit(), "unit-splash");
  EXPECT_FALSE(dismissed());
}

}  // namespace
