// The initialisation sequencer: which steps it waits for, in which order they may report,
// reports that come at once or from another thread, its listeners, and the splash base
// screen that follows it.
#include <gtest/gtest.h>

#include <thread>

#include "Common/Controller/QNSplashUIViewController.h"
#include "QN/QNConfigMgr.h"
#include "QN/QNInitMgr.h"
#include "QN/QNMediationMgr.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Scheduler.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/services/AdNetwork.h"
#include "platform/services/Analytics.h"
#include "platform/services/Attribution.h"
#include "support/ConfigTestSupport.h"
#include "support/ScopedShared.h"

namespace {

// The successful reply used throughout: an object whose innermost config is empty, so no test here
// depends on any setting.
const QString kGoodConfig = QStringLiteral(R"({"config":{"config":{}}})");

// Counts its calls, so a test can tell a listener that was never told from one told twice.
struct CountingInitListener : IQNInitMgrListener {
  void onInitComplete() override { ++calls; }
  int calls = 0;
};

// A mediation service that reports its start inside the call that starts it.
struct ImmediateMediation : QNMediationMgr {
  // The listeners are called before initSdk returns, so the sequencer gets the report while its
  // own startInit is still running. The loop walks a copy, so a listener that removes itself while
  // being told does not disturb it.
  void initSdk() override {
    const QList<IQNMediationMgrListener*> copy = listeners();
    for (IQNMediationMgrListener* l : copy) l->onInitComplete();
  }
};

// Joins a sequencer to a configuration manager and a mediation manager, with a fake poster in
// place of the network. A test answers requests by hand and moves the virtual clock, which lets it
// choose the order of the two reports.
class Sequencer : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::AdNetwork::shared().resetForTesting();
    // The service reports 1000 virtual ms after its start, which leaves room for a configuration
    // reply before it.
    platform::AdNetwork::shared().script().initDelayMs = 1000;
    platform::Bundle::main().setInfoValueForTesting("MediationSdkKey", "sdk-key");
    init.addListener(&listener);
  }
  // The listener is declared after the sequencer and so is destroyed before it. Removing it here
  // keeps the sequencer from holding a dangling pointer.
  void TearDown() override { init.removeListener(&listener); }
  int initializeCalls() const { return platform::AdNetwork::shared().calls().filter("initialize:").size(); }

  // Declaration order matters: the clock is set up before everything that may start a timer and
  // goes last, and the sequencer is destroyed before the two managers it points to.
  platform::ScopedVirtualTime time;
  EventLogRecorder events;
  FakePoster poster;
  QNConfigMgr config{poster.poster()};
  QNMediationMgr mediation;
  QNInitMgr init{&config, &mediation};
  CountingInitListener listener;
};

// The parameter is true when the service reports before the configuration reply, false for the
// other way round.
class SequencerWithoutCache : public Sequencer, public ::testing::WithParamInterface<bool> {};

}  // namespace

TEST_P(SequencerWithoutCache, WaitsForTheServiceAndTheFirstReplyInEitherOrder) {
  const bool mediationFirst = GetParam();
  init.startInit();
  EXPECT_TRUE(init.mIsInitLoading);
  // The list holds the steps still awaited, and a step leaves it when it reports. The comparison
  // also fixes their order.
  EXPECT_EQ(init.mInitCompleteTypeList,
            (QList<QNInitMgr::InitType>{QNInitMgr::InitType::mediation, QNInitMgr::InitType::config}));
  ASSERT_EQ(poster.count(), 1);
  ASSERT_EQ(events.named("config", "request_config").size(), 1u);
  EXPECT_EQ(events.named("config", "request_config")[0].params.value("tag").toString(), "");

  auto mediationStarts = [&] { time.scheduler.advance(1000); };
  auto configReplies = [&] {
    time.scheduler.advance(500);
    poster.answer(0, FakePoster::ok(kGoodConfig));
  };
  if (mediationFirst) mediationStarts(); else configReplies();
  EXPECT_FALSE(init.mIsInitComplete);
  EXPECT_TRUE(init.mIsInitLoading);
  if (mediationFirst) configReplies(); else mediationStarts();

  EXPECT_TRUE(init.mIsInitComplete);
  EXPECT_FALSE(init.mIsInitLoading);
  const QStringList expected = mediationFirst ? QStringList{"init/mediation", "init/config", "init/complete"}
                                              : QStringList{"init/config", "init/mediation", "init/complete"};
  EXPECT_EQ(events.names("init"), expected);
  // The duration runs to the last report. With the service first it reports at 1000 and the reply
  // comes 500 later, giving 1500. With the reply first, at 500, the service still reports at 1000,
  // although the clock then runs on to 1500.
  EXPECT_EQ(events.named("init", "complete")[0].params.value("duration").toLongLong(), mediationFirst ? 1500 : 1000);
  // Listeners hear it on the main queue, once.
  drainMainQueue();
  EXPECT_EQ(listener.calls, 1);
}

// Bool() gives both false and true, so both orders run despite the prefix.
INSTANTIATE_TEST_SUITE_P(MediationFirst, SequencerWithoutCache, ::testing::Bool());

TEST_F(Sequencer, WithACachedConfigurationOnlyTheServiceIsAwaited) {
  // Setting the flag is enough to make the sequencer treat a configuration as present; nothing is
  // loaded.
  config.mIsConfigLoaded = true;
  init.startInit();
  EXPECT_EQ(init.mInitCompleteTypeList, QList<QNInitMgr::InitType>{QNInitMgr::InitType::mediation});
  ASSERT_EQ(events.named("config", "request_config").size(), 1u);
  EXPECT_EQ(events.named("config", "request_config")[0].params.value("tag").toString(), "initttt");
  // The refresh's reply completes nothing.
  poster.answer(0, FakePoster::ok(kGoodConfig));
  EXPECT_FALSE(init.mIsInitComplete);
  // Not even an init/config event is logged, because that step was never in the awaited list.
  EXPECT_TRUE(events.named("init").empty());
  time.scheduler.advance(1000);
  EXPECT_TRUE(init.mIsInitComplete);
  EXPECT_EQ(events.names("init"), (QStringList{"init/mediation", "init/complete"}));
}

TEST_F(Sequencer, AFailedRequestStillEndsTheConfigurationStep) {
  init.startInit();
  poster.answer(0, FakePoster::offline());
  // An offline reply takes the step off the list just as a good one does, so a device without a
  // network is not held up here.
  EXPECT_EQ(init.mInitCompleteTypeList, QList<QNInitMgr::InitType>{QNInitMgr::InitType::mediation});
  time.scheduler.advance(1000);
  EXPECT_TRUE(init.mIsInitComplete);
}

TEST_F(Sequencer, StartsOnceAndIgnoresLateAndRepeatedReports) {
  init.startInit();
  init.startInit();
  EXPECT_EQ(poster.count(), 1);
  EXPECT_EQ(initializeCalls(), 1);
  poster.answer(0, FakePoster::ok(kGoodConfig));
  // A second report for a step that has already left the list logs nothing. The one after
  // completion, below, neither logs nor tells the listeners again.
  init.onInitComplete(QNInitMgr::InitType::config);
  time.scheduler.advance(1000);
  init.onInitComplete(QNInitMgr::InitType::mediation);
  EXPECT_EQ(events.names("init"), (QStringList{"init/config", "init/mediation", "init/complete"}));
  // A start after completion is ignored too, just as the one during loading was.
  init.startInit();
  EXPECT_EQ(poster.count(), 1);
  EXPECT_EQ(initializeCalls(), 1);
  drainMainQueue();
  EXPECT_EQ(listener.calls, 1);
}

TEST_F(Sequencer, AFailedServiceStartLeavesItWaiting) {
  platform::AdNetwork::shared().script().initSucceeds = false;
  init.startInit();
  poster.answer(0, FakePoster::ok(kGoodConfig));
  // A full virtual minute passes without completion: no timeout within it ends the wait for the
  // service.
  time.scheduler.advance(60'000);
  drainMainQueue();
  EXPECT_EQ(events.named("mediation", "init fail").size(), 1u);
  EXPECT_FALSE(init.mIsInitComplete);
  EXPECT_TRUE(init.mIsInitLoading);
  EXPECT_EQ(listener.calls, 0);
}

TEST_F(Sequencer, ARequestAlreadyInFlightEndsTheStepWithItsOwnReply) {
  config.requestConfig(0, true, "conversion");
  init.startInit();
  // Still one request: startInit sends none of its own while another is in flight, but keeps the
  // step open until that reply arrives.
  ASSERT_EQ(poster.count(), 1);
  EXPECT_TRUE(init.mInitCompleteTypeList.contains(QNInitMgr::InitType::config));
  poster.answer(0, FakePoster::ok(kGoodConfig));
  EXPECT_FALSE(init.mInitCompleteTypeList.contains(QNInitMgr::InitType::config));
}

// A service that reports its start at once must neither be lost nor end the sequence before
// the first configuration.
TEST(SequencerStartReport, AReportInsideTheStartCallIsCounted) {
  // With a cache the service is the only step, so its report completes the sequence before
  // startInit returns. Without one, the configuration step must already be awaited when that
  // report arrives, or the sequence would end too early.
  for (const bool cached : {true, false}) {
    platform::ScopedVirtualTime time;
    FakePoster poster;
    QNConfigMgr config(poster.poster());
    config.mIsConfigLoaded = cached;
    ImmediateMediation mediation;
    QNInitMgr init(&config, &mediation);
    init.startInit();
    EXPECT_EQ(init.mIsInitComplete, cached) << cached;
    EXPECT_EQ(init.mIsInitLoading, !cached) << cached;
    if (!cached) {
      poster.answer(0, FakePoster::ok(kGoodConfig));
      EXPECT_TRUE(init.mIsInitComplete);
    }
  }
}

TEST_F(Sequencer, AServiceAlreadyRunningCountsAsStarted) {
  platform::AdNetwork::shared().script().initDelayMs = 0;
  // The network is started directly, not through the sequencer, so it is already running when
  // startInit is called. Completion then needs no advance of the clock.
  platform::AdNetwork::shared().initialize({"sdk-key", {}}, nullptr, {});
  drainMainQueue();
  ASSERT_TRUE(mediation.isSdkInitialized());
  config.mIsConfigLoaded = true;
  init.startInit();
  EXPECT_TRUE(init.mIsInitComplete);
}

TEST_F(Sequencer, AReportFromAnotherThreadIsHandledOnTheMainThread) {
  config.mIsConfigLoaded = true;
  platform::AdNetwork::shared().script().initSucceeds = false;  // only the thread reports
  init.startInit();
  // The cast selects the service listener's onInitComplete without arguments; the sequencer also
  // has one that takes a step.
  std::thread service([this] { static_cast<IQNMediationMgrListener&>(init).onInitComplete(); });
  service.join();
  // The thread has been joined, so its call has returned, yet nothing has changed: the report
  // waits until the main thread processes its events.
  EXPECT_FALSE(init.mIsInitComplete);
  EXPECT_TRUE(processEventsUntil([&] { return init.mIsInitComplete; }));
}

TEST(InitListeners, AddSkipsDuplicatesAndAPassSurvivesSelfRemoval) {
  // Null managers will do, since only the listener list is used here.
  QNInitMgr mgr(nullptr, nullptr);
  struct SelfRemoving : IQNInitMgrListener {
    QNInitMgr* owner = nullptr;
    int calls = 0;
    void onInitComplete() override {
      ++calls;
      owner->removeListener(this);
    }
  } a, b;
  CountingInitListener c, absent;
  a.owner = b.owner = &mgr;
  mgr.addListener(&a);
  mgr.addListener(&b);
  mgr.addListener(&a);
  mgr.addListener(&c);
  EXPECT_EQ(mgr.listeners().size(), 3);
  mgr.removeListener(&absent);
  EXPECT_EQ(mgr.listeners().size(), 3);

  mgr.notifyListenersOnMain([](IQNInitMgrListener* l) { l->onInitComplete(); });
  EXPECT_EQ(a.calls + b.calls + c.calls, 0);  // never inline
  drainMainQueue();
  EXPECT_EQ(a.calls, 1);
  EXPECT_EQ(b.calls, 1);
  EXPECT_EQ(c.calls, 1);
  // Both a and b removed themselves during the pass, yet c after them was still called once. A
  // loop over the live list could skip the neighbour of each removed entry.
  EXPECT_EQ(mgr.listeners(), QList<IQNInitMgrListener*>{&c});
}

TEST(InitListeners, APassQueuedForAGoneOwnerIsDropped) {
  CountingInitListener l;
  {
    QNInitMgr mgr(nullptr, nullptr);
    mgr.addListener(&l);
    mgr.notifyListenersOnMain([](IQNInitMgrListener* x) { x->onInitComplete(); });
  }
  // The sequencer was destroyed with its pass still queued, so draining the queue must not reach
  // the listener through it.
  drainMainQueue();
  EXPECT_EQ(l.calls, 0);
}

// The splash base screen follows the sequencer until it has finished.
namespace {
// Makes viewWillDisappear callable from a test and counts the reports, passing each on to the base
// class so that its own handling still runs.
struct TestSplash : QNSplashUIViewController {
  using QNSplashUIViewController::viewWillDisappear;
  void onInitComplete() override {
    ++calls;
    QNSplashUIViewController::onInitComplete();
  }
  int calls = 0;
};
}  // namespace

TEST_F(Sequencer, ASplashLoadedAfterCompletionIsToldAtOnceAndNeverListens) {
  config.mIsConfigLoaded = true;
  init.startInit();
  time.scheduler.advance(1000);
  ASSERT_TRUE(init.mIsInitComplete);
  // Clears what was logged up to now, so the entries checked below come from the splash alone.
  platform::Attribution::shared().clearEvents();
  platform::Analytics::shared().clearCalls();
  platform::SocialEvents::shared().clearCalls();

  TestSplash splash;
  // Set before view(), which loads the screen and at that point either reports completion or
  // registers as a listener. The call is counted without draining the main queue.
  splash.initMgr = &init;
  splash.view();
  EXPECT_EQ(splash.calls, 1);
  EXPECT_FALSE(init.listeners().contains(&splash));
  EXPECT_EQ(events.named("alive", "start").size(), 1u);
  EXPECT_EQ(events.named("splash", "create").size(), 1u);
  ASSERT_EQ(platform::Attribution::shared().loggedEvents().size(), 1);
  EXPECT_EQ(platform::Attribution::shared().loggedEvents()[0].name, "complete_registration");
  EXPECT_TRUE(platform::Analytics::shared().calls().contains("logEvent:complete_registration"));
  EXPECT_TRUE(platform::SocialEvents::shared().calls().contains("logEvent:custom_complete_registration"));
}

TEST_F(Sequencer, ASplashLoadedEarlierWaitsAndLeavesWhenToldOrWhenItDisappears) {
  config.mIsConfigLoaded = true;
  TestSplash told, gone;
  told.initMgr = gone.initMgr = &init;
  told.view();
  gone.view();
  EXPECT_TRUE(init.listeners().contains(&told));
  // Disappearing takes the screen off the list before the sequence starts, so the later pass tells
  // only the other one.
  gone.viewWillDisappear(false);
  EXPECT_FALSE(init.listeners().contains(&gone));

  init.startInit();
  time.scheduler.advance(1000);
  drainMainQueue();
  EXPECT_EQ(told.calls, 1);
  EXPECT_EQ(gone.calls, 0);
  // Once told, the screen has removed itself, without having to disappear first.
  EXPECT_FALSE(init.listeners().contains(&told));
}
