// The simulated advertising network: starts that complete on their own, reports that never
// come inside the call and never reach a delegate that is gone, and the full-screen ad
// that stays above every screen until its close button is pressed.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QtTest/QTest>

#include "platform/foundation/Scheduler.h"
#include "platform/media/VideoPlayer.h"
#include "platform/services/AdNetwork.h"
#include "platform/services/Consent.h"
#include "platform/ui/SystemPrompt.h"
#include "platform/ui/Toast.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "support/DrainEvents.h"
#include "support/ScopedShared.h"

namespace {

using platform::AdNetwork;
using Outcome = platform::AdNetwork::LoadOutcome;

// Runs the simulated ad network on a virtual clock and checks who is told what, and when. The
// fixture starts the shared network afresh for each test, a Probe notes its callbacks as strings
// in the order they come, and the tests advance the scheduler to let reports through. The later
// tests put an ad over a window and check what lies on top, what taps and keys reach, and what
// happens to clips and toasts beneath. They share one sequence: load, advance, show, advance, and
// then look for the ad's view by its object name.
struct Probe : QObject, platform::AdDelegate, platform::AdRevenueDelegate {
  QStringList calls;
  void didLoadAd(const platform::AdInfo& ad) override { calls << "load:" + ad.networkName; }
  void didFailToLoadAd(const QString&, const platform::AdError& e) override {
    // The code goes into the string, so a load scripted to fail with 7 reads "fail:7" and one list
    // comparison checks both order and cause.
    calls << QStringLiteral("fail:%1").arg(e.code);
  }
  void didDisplayAd(const platform::AdInfo&) override { calls << "display"; }
  void didHideAd(const platform::AdInfo&) override { calls << "hide"; }
  void didClickAd(const platform::AdInfo&) override { calls << "click"; }
  void didFailToDisplayAd(const platform::AdInfo&, const platform::AdError& e) override {
    calls << QStringLiteral("displayFail:%1").arg(e.code);
  }
  void didPayRevenue(const platform::AdInfo& ad) override { calls << QStringLiteral("paid:%1").arg(ad.revenue); }
};

// The network's start is over before a test body runs; a test about starting has to reset the
// network again first.
class AdNetworkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    AdNetwork::shared().resetForTesting();
    AdNetwork::shared().initialize({"key", AdNetwork::kMediationProvider}, nullptr, {});
    // The start completes on the scheduler, not inside initialize; a zero advance runs what is
    // already due.
    time.scheduler.advance(0);
  }
  // As a member it is built before SetUp runs, so the start made there is already timed by the
  // virtual clock.
  platform::ScopedVirtualTime time;
};

TEST_F(AdNetworkTest, EachStartCompletesOnItsOwnAndOnlyForALivingAsker) {
  AdNetwork& network = AdNetwork::shared();
  network.resetForTesting();
  // A delay of one second leaves room to ask for two more starts while the first is still pending.
  network.script().initDelayMs = 1'000;
  QStringList done;
  auto gone = std::make_unique<QObject>();
  network.initialize({"key", {}}, nullptr, [&] { done << QStringLiteral("first:%1").arg(network.isInitialized()); });
  // Counted from its own call, the first start is due at 1000 ms and the two made here at 1400 ms;
  // the later advance of 1000 ends exactly at 1400.
  time.scheduler.advance(400);
  network.initialize({"key", {}}, gone.get(), [&] { done << "gone"; });
  network.initialize({"key", {}}, nullptr, [&] { done << QStringLiteral("third:%1").arg(network.isInitialized()); });
  // The asker dies while its start is pending, so "gone" must never be noted, though the start
  // asked for after it still reports.
  gone.reset();
  EXPECT_TRUE(done.isEmpty());
  time.scheduler.advance(1'000);
  EXPECT_EQ(done, (QStringList{"first:1", "third:1"}));

  network.resetForTesting();
  network.script().initSucceeds = false;
  network.initialize({"key", {}}, nullptr, [&] { done << QStringLiteral("failed:%1").arg(network.isInitialized()); });
  // Put back before the clock moves: the start above must still fail, so its outcome is settled
  // when it is asked for, not when it completes. A failed start calls back as well.
  network.script().initSucceeds = true;
  network.initialize({"", {}}, nullptr, [&] { done << QStringLiteral("no key:%1").arg(network.isInitialized()); });
  time.scheduler.advance(0);
  // The first two entries belong to the first half of the test.
  EXPECT_EQ(done.mid(2), (QStringList{"failed:0", "no key:0"}));
}

TEST_F(AdNetworkTest, ReportsComeLaterInScriptedOrderAndOnlyToALivingDelegate) {
  AdNetwork& network = AdNetwork::shared();
  // Outcomes queued for a unit are used up in the order of its loads: the first ad gets the fill,
  // the second the error.
  network.queueLoad("u", Outcome::fill(100, "Cedar", "p", 0.5));
  network.queueLoad("u", Outcome::fail(100, 7, "bad"));
  Probe probe;
  platform::InterstitialAd first("u"), second("u"), third("u");
  for (platform::InterstitialAd* ad : {&first, &second, &third}) {
    ad->setDelegate(&probe);
    ad->setRevenueDelegate(&probe);
    ad->loadAd();
  }
  EXPECT_TRUE(probe.calls.isEmpty());
  {
    Probe gone;
    // The new delegate dies at the closing brace, before the load is reported. Only the ad
    // delegate is swapped; the revenue delegate is still the outer probe.
    third.setDelegate(&gone);
  }
  time.scheduler.advance(300);
  EXPECT_EQ(probe.calls, (QStringList{"load:Cedar", "fail:7"}));  // the third's delegate is gone
  EXPECT_TRUE(first.isReady());
  EXPECT_FALSE(second.isReady());
  first.showAd();
  EXPECT_EQ(probe.calls.size(), 2);  // not inside the call
  time.scheduler.advance(0);
  // The display is reported ahead of its revenue, and both wait for the clock; 0.5 is the amount
  // given to the fill above.
  EXPECT_EQ(probe.calls.mid(2), (QStringList{"display", "paid:0.5"}));
  second.showAd();  // not loaded
  third.showAd();   // another ad is on screen
  time.scheduler.advance(0);
  EXPECT_EQ(probe.calls.mid(4), (QStringList{"displayFail:-24"}));  // the third tells no one
  // All three objects share the unit "u", so this tells that an ad is still up after the two
  // refused shows, not which object it belongs to.
  EXPECT_EQ(network.showingAdUnit(), "u");
  // True means there was an ad to close. The hide report waits for the next advance, like the
  // others.
  EXPECT_TRUE(network.closeShowingAd());
  time.scheduler.advance(0);
  EXPECT_EQ(probe.calls.last(), "hide");
  // Nothing is on screen any more, so there is nothing to close and the answer is false.
  EXPECT_FALSE(network.closeShowingAd());
}

TEST_F(AdNetworkTest, RewardedObjectsAreOnePerAdUnit) {
  // Compares pointers: asking twice for one unit must give the very same object, and another unit
  // a different one.
  EXPECT_EQ(platform::RewardedAd::shared("r1"), platform::RewardedAd::shared("r1"));
  EXPECT_NE(platform::RewardedAd::shared("r1"), platform::RewardedAd::shared("r2"));
}

// A screen presented after the ad goes under it; taps reach only the ad; the close button
// ends it.
TEST_F(AdNetworkTest, TheFullScreenAdStaysAboveEveryScreenUntilClosed) {
  platform::Window window;
  auto* root = new platform::ViewController;
  window.setRootViewController(root);
  window.makeKeyAndVisible();
  auto* later = new platform::ViewController;
  auto* button = new QPushButton("under", later->view());
  // Spans x 100 to 290 and y 400 to 444, so the point (150, 420) tapped below would hit this
  // button if its screen were on top.
  button->setGeometry(100, 400, 190, 44);
  int taps = 0;
  QObject::connect(button, &QPushButton::clicked, [&] { ++taps; });

  Probe probe;
  platform::InterstitialAd ad("u");
  ad.setDelegate(&probe);
  ad.loadAd();
  // No outcome is queued in this test, so the ad relies on the network filling it by default
  // within 300 ms.
  time.scheduler.advance(300);
  ad.showAd();
  time.scheduler.advance(0);
  auto* view = window.findChild<QWidget*>("fullScreenAdView");
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->geometry(), window.rect());

  root->present(later, false);
  time.scheduler.advance(0);
  drainEvents();
  // childAt returns the deepest widget at the point, so the ad view itself and anything inside it
  // both count as the ad.
  EXPECT_TRUE(view->isAncestorOf(window.childAt(150, 420)) || window.childAt(150, 420) == view);
  QTest::mouseClick(window.childAt(150, 420), Qt::LeftButton);
  time.scheduler.advance(0);
  EXPECT_EQ(taps, 0);
  EXPECT_EQ(probe.calls.filter("click").size(), 1);  // a tap on the ad is a click on it
  for (int i = 0; i < 4; ++i) {  // nor can the keyboard reach the screens beneath
    // Asked for anew on each round, because the Tab before may have moved the focus; every stop on
    // the way has to lie within the ad.
    QWidget* focus = QApplication::focusWidget();
    ASSERT_TRUE(focus == view || view->isAncestorOf(focus)) << i;
    QTest::keyClick(focus, Qt::Key_Tab);
  }

  auto* close = view->findChild<QPushButton*>("adCloseButton");
  ASSERT_NE(close, nullptr);
  EXPECT_FALSE(close->accessibleName().isEmpty());
  close->click();
  time.scheduler.advance(0);
  drainEvents();
  EXPECT_EQ(probe.calls.last(), "hide");
  EXPECT_EQ(window.findChild<QWidget*>("fullScreenAdView"), nullptr);
  EXPECT_TRUE(AdNetwork::shared().showingAdUnit().isEmpty());
}

// The ad covers the screen: a clip playing on it stops decoding while the ad shows and plays
// on once it is closed.
TEST_F(AdNetworkTest, AClipUnderTheFullScreenAdIsOutOfSight) {
  // Stands before the clip is made, so that VideoPlayer::make already works with the fakes.
  platform::ScopedFakeVideoPlayers players;
  platform::Window window;
  auto* root = new platform::ViewController;
  window.setRootViewController(root);
  window.makeKeyAndVisible();
  std::unique_ptr<platform::VideoPlayer> clip = platform::VideoPlayer::make(QStringLiteral(":/videos/custom.mp4"));
  auto* view = new platform::VideoPlayerView(root->view());
  view->setGeometry(0, 0, 390, 455);
  view->setPlayer(clip.get());
  view->show();
  clip->play();
  // Decoding starts from the event loop, not inside play(). Without this wait, the check that it
  // stops under the ad could pass on a clip that had never started.
  ASSERT_TRUE(processEventsUntil([&] { return clip->isDecoding(); }));

  platform::InterstitialAd ad("u");
  ad.loadAd();
  time.scheduler.advance(300);
  ad.showAd();
  time.scheduler.advance(0);
  ASSERT_NE(window.findChild<QWidget*>("fullScreenAdView"), nullptr);
  EXPECT_TRUE(processEventsUntil([&] { return !clip->isDecoding(); }));
  window.findChild<QWidget*>("fullScreenAdView")->findChild<QPushButton*>("adCloseButton")->click();
  time.scheduler.advance(0);
  drainEvents();
  EXPECT_TRUE(processEventsUntil([&] { return clip->isDecoding(); }));
  // Nobody calls play() a second time: the clip stayed a playing one, and only its decoding paused
  // while it was covered.
  EXPECT_TRUE(clip->isPlaying());
}

// What the platform presents over the top screen (the consent form, its access prompts) lies
// above a full-screen ad, whichever came first; a screen the application presents while the
// ad shows stays beneath the ad.
TEST_F(AdNetworkTest, WhatThePlatformPresentsOverTheTopScreenLiesAboveTheAd) {
  using platform::Consent;
  // childAt gives null where no child widget lies; that counts as not over.
  const auto over = [](QWidget* top, QWidget* w) { return w && (w == top || top->isAncestorOf(w)); };
  struct Case {
    const char* what;
    bool promptFirst;
    bool consentForm;
  };
  const Case cases[] = {{"consent form, then ad", true, true},
                        {"ad, then consent form", false, true},
                        {"access prompt, then ad", true, false},
                        {"ad, then access prompt", false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    platform::Window window;
    auto* root = new platform::ViewController;
    window.setRootViewController(root);
    window.makeKeyAndVisible();
    // The consent service is shared, so the answer given in one round must not carry over into the
    // next.
    Consent::shared().resetForTesting();
    Consent::shared().script().formRequired = true;
    Consent::shared().requestInfoUpdate({}, nullptr, {});
    time.scheduler.advance(0);

    // Turns null when the prompt is destroyed, which the wait further down relies on. In the
    // consent rounds it is null from the start, and that wait ends at once.
    QPointer<platform::SystemPrompt> access;
    const auto showPrompt = [&] {
      if (c.consentForm)
        Consent::shared().loadAndPresentIfRequired(root, nullptr, {});
      else
        access = platform::SystemPrompt::show("Access", "", {{"OK"}}, [](int) {});
    };
    platform::InterstitialAd ad("u");
    const auto showAd = [&] {
      ad.loadAd();
      time.scheduler.advance(300);
      ad.showAd();
      time.scheduler.advance(0);
    };
    if (c.promptFirst) {
      showPrompt();
      showAd();
    } else {
      showAd();
      showPrompt();
    }
    // Presented while both the ad and the prompt are up. It must land under the ad, which shows
    // once the prompt is gone.
    root->present(new platform::ViewController, false);
    time.scheduler.advance(0);
    drainEvents();
    QWidget* prompt = c.consentForm ? window.findChild<QWidget*>("consentForm") : access->view();
    QWidget* adView = window.findChild<QWidget*>("fullScreenAdView");
    ASSERT_NE(prompt, nullptr);
    ASSERT_NE(adView, nullptr);
    // The ad, the prompt and the presented screen all cover the centre, so the widget found there
    // tells which of them is uppermost.
    const QPoint centre = window.rect().center();
    EXPECT_TRUE(over(prompt, window.childAt(centre)));

    if (c.consentForm)
      Consent::shared().answerShowingForm(false);
    else
      access->press(0);
    time.scheduler.advance(1'000);
    drainEvents();
    ASSERT_TRUE(QTest::qWaitFor([&] { return access.isNull(); }));  // the prompt has faded out
    EXPECT_TRUE(over(adView, window.childAt(centre)));  // not the screen presented meanwhile
    // Closes the ad before the round ends, so that the next round's ad does not find another one
    // on screen.
    adView->findChild<QPushButton*>("adCloseButton")->click();
    time.scheduler.advance(0);
    drainEvents();
  }
  Consent::shared().resetForTesting();
}

// A confirmation made while the ad covers the screen (a save that ends as the ad opens), or
// on show when it opens, is seen after the ad closes, for its whole time.
TEST_F(AdNetworkTest, AToastUnderTheAdWaitsForItToClose) {
  using platform::Toast::currentToast;
  for (const bool toastFirst : {true, false}) {
    SCOPED_TRACE(toastFirst ? "toast, then ad" : "ad, then toast");
    platform::Window window;
    auto* root = new platform::ViewController;
    window.setRootViewController(root);
    window.makeKeyAndVisible();
    QWidget* screen = root->view();
    platform::InterstitialAd ad("u");
    ad.loadAd();
    time.scheduler.advance(300);
    if (toastFirst) {
      platform::Toast::makeToast(screen, "Saved", 2'000);
      // The toast has used 500 of its 2000 ms when the ad opens; after the close it must last the
      // full 2000 again, not the remaining 1500.
      time.scheduler.advance(500);
      EXPECT_EQ(currentToast(screen), "Saved");
    }
    ad.showAd();
    time.scheduler.advance(0);
    if (!toastFirst) platform::Toast::makeToast(screen, "Saved", 2'000);
    drainEvents();
    EXPECT_TRUE(currentToast(screen).isNull());
    // Five times the toast's duration passes, so a toast whose time ran on while hidden would be
    // over by now.
    time.scheduler.advance(10'000);  // however long the ad stays
    EXPECT_TRUE(currentToast(screen).isNull());

    window.findChild<QWidget*>("fullScreenAdView")->findChild<QPushButton*>("adCloseButton")->click();
    time.scheduler.advance(0);
    drainEvents();
    EXPECT_EQ(currentToast(screen), "Saved");
    // One millisecond short of its time, counted from the close, the toast still stands; the last
    // millisecond and the fade then take it away.
    time.scheduler.advance(2'000 - 1);
    EXPECT_EQ(currentToast(screen), "Saved");
    time.scheduler.advance(1 + platform::Toast::kFadeMs);
    EXPECT_TRUE(currentToast(screen).isNull());
  }
}

}  // namespace
