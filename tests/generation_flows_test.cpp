// What the four generation flows (custom swap, baby face, template swap, age change) share,
// driven through their screens on virtual time against the in-process local service: one
// table of the service's failures, and what a user who taps twice, leaves for the
// background or leaves the screen mid-job gets. Each flow's own rules are in its own test
// file (custom_baby_flows_test.cpp, template_age_flows_test.cpp).
#include <gtest/gtest.h>

#include <functional>

#include <QTest>

#include "Common/Utils/TaskProcessor.h"
#include "Core/Localized.h"
#include "platform/foundation/NotificationCenter.h"
#include "support/FlowFixture.h"

namespace {

using localservice::JobOutcome;
using localservice::Operation;
using localservice::Reply;

class GenerationFlowTable : public FlowFixture, public ::testing::WithParamInterface<Flow> {
 protected:
  // The face swaps push their result screen as soon as the job exists.
  static bool showsResultFromCreation(Flow f) { return f == Flow::Custom || f == Flow::Template; }
  // What the user reads when the creation fails with `own`: the template flow reads every
  // creation error but the swap limit as a time-out.
  static QString creationErrorText(Flow f, const QString& own) {
    return f == Flow::Template ? localized("request_timed_out") : own;
  }
};

// Every way the service can fail a job: the message, whether a face swap's result screen
// was pushed and taken back, and that nothing is left behind (no overlay, no result screen,
// no record) while the choices stay and a second try works.
TEST_P(GenerationFlowTable, EveryFailureEndsWithItsMessageAndLeavesTheChoicesForASecondTry) {
  const Flow f = GetParam();
  const QString cutOffText = cutOffPictureText();
  ASSERT_FALSE(cutOffText.isEmpty());

  struct Row {
    const char* what;
    std::function<void()> arrange;
    QStringList toasts;
    QStringList alerts;
    bool created;  // the job exists: a face swap pushed its result screen meanwhile
    int queries;   // status queries sent (-1: not checked)
  };
  const QString timedOut = localized("request_timed_out");
  const QString unknown = localized("unknown_error");
  const Row rows[] = {
      {"swap-limit", [&] { h_.service.setJobOutcomes({JobOutcome::SwapLimit}); }, {}, {localized("swap_limit_alert")},
       false, 0},
      {"refused", [&] { h_.service.setJobOutcomes({JobOutcome::Refused}); }, {creationErrorText(f, "Server error!")},
       {}, false, 0},
      {"failed", [&] { h_.service.setJobOutcomes({JobOutcome::Failed}); }, {timedOut}, {}, true, 2},
      {"no-url", [&] { h_.service.setJobOutcomes({JobOutcome::NoUrl}); }, {timedOut}, {}, true, -1},
      {"bad-url", [&] { h_.service.setJobOutcomes({JobOutcome::BadUrl}); }, {timedOut}, {}, true, -1},
      {"never", [&] { h_.service.setJobOutcomes({JobOutcome::Never}); }, {timedOut}, {}, true, 31},
      // The custom flow asks at once after the push: the cut-off waits a little, so the
      // result screen is up long enough to be seen before it is taken back.
      {"query cut off", [&] { h_.service.scriptNext(Operation::TaskInfo, Reply::cutOff().delayed(100)); }, {timedOut},
       {}, true, 1},
      {"picture-missing", [&] { h_.service.setJobOutcomes({JobOutcome::PictureMissing}); }, {unknown}, {}, true, -1},
      {"picture-not-image", [&] { h_.service.setJobOutcomes({JobOutcome::PictureNotImage}); }, {unknown}, {}, true,
       -1},
      {"picture cut off", [&] { h_.service.scriptNext(Operation::Picture, Reply::cutOff()); }, {cutOffText}, {}, true,
       -1},
  };
  platform::ViewController* flow = open(f);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    resetRow();
    row.arrange();
    const int records = historyCount();
    const bool sawResult = confirmAndFinish(f);
    EXPECT_EQ(creations(), 1);
    EXPECT_EQ(toasts_.messages(), row.toasts);
    EXPECT_EQ(alerts_.titles(), row.alerts);
    if (row.queries >= 0) {
      EXPECT_EQ(statusQueries(), row.queries);
    }
    // Only a face swap shows its result screen before the result: then takes it back.
    EXPECT_EQ(sawResult, showsResultFromCreation(f) && row.created);
    EXPECT_EQ(resultOnStack(), nullptr);
    EXPECT_EQ(nav_->topViewController(), flow);
    EXPECT_FALSE(anOverlayShows());
    EXPECT_EQ(historyCount(), records);
    EXPECT_TRUE(choicesKept(f));
    // Nothing is stuck: the same choices make a job that ends on its result.
    if (flow->presentedViewController()) flow->dismiss(false);
    drainEvents();
    resetRow();
    confirmAndFinish(f);
    ASSERT_NE(resultOnStack(), nullptr);
    EXPECT_EQ(historyCount(), records + 1);
    nav_->popToViewController(flow, false);
    drainEvents();
  }

  SCOPED_TRACE("no network");
  h_.service.stop();
  const QString refused = unreachableCreationText();
  ASSERT_FALSE(refused.isEmpty());
  resetRow();
  const int records = historyCount();
  EXPECT_FALSE(confirmAndFinish(f));
  EXPECT_EQ(toasts_.messages(), QStringList{creationErrorText(f, refused)});
  EXPECT_EQ(resultOnStack(), nullptr);
  EXPECT_FALSE(anOverlayShows());
  EXPECT_EQ(historyCount(), records);
  EXPECT_TRUE(choicesKept(f));
}

// Two confirms in one event turn make one job; going to the background and back while the
// job polls changes nothing; a flow screen that goes mid-job leaves nothing behind.
TEST_P(GenerationFlowTable, RepeatedTapsLeavingAndComingBackAndAScreenThatGoes) {
  const Flow f = GetParam();
  open(f);
  VirtualTimeDriver d = driver(f);
  confirm(f);
  confirm(f);
  // Into the background and back while a 3.0 s wait is due.
  ASSERT_TRUE(d.runUntilSeen([&] { return pollerOf(f).phase() == JobPoller::Phase::Waiting; }));
  auto& center = platform::NotificationCenter::defaultCenter();
  center.post(platform::Notifications::kDidEnterBackground);
  center.post(platform::Notifications::kWillEnterForeground);
  ASSERT_TRUE(d.runUntil([&] { return !pollerOf(f).isRunning(); }));
  ASSERT_TRUE(d.runUntilIdle());
  EXPECT_EQ(creations(), 1);
  ASSERT_NE(resultOnStack(), nullptr);
  EXPECT_TRUE(toasts_.toasts.isEmpty());
  EXPECT_FALSE(anOverlayShows());
  nav_->popToViewController(screen_, false);
  drainEvents();

  // The flow screen goes while a status query is answered late.
  resetRow();
  open(f);
  h_.service.scriptNext(Operation::TaskInfo, Reply::standard().delayed(200));
  VirtualTimeDriver d2 = driver(f);
  QPointer<platform::ViewController> flow = screenOf(f);
  confirm(f);
  ASSERT_TRUE(d2.runUntilSeen([&] { return statusQueries() >= 1; }));
  nav_->popToViewController(screen_, false);
  drainEvents();
  EXPECT_TRUE(flow.isNull());
  // Nothing of the job is left to run or to show (the shared runner follows its job to the end).
  VirtualTimeDriver after(time_.scheduler,
                          [f] { return f == Flow::Age && TaskProcessor::shared().isAwaitingService(); });
  processEventsUntil([] { return false; }, 400);
  ASSERT_TRUE(after.runUntilIdle());
  EXPECT_TRUE(toasts_.toasts.isEmpty());
  EXPECT_TRUE(alerts_.alerts.isEmpty());
  EXPECT_EQ(resultOnStack(), nullptr);
  EXPECT_FALSE(anOverlayShows());
  EXPECT_EQ(nav_->topViewController(), screen_);
}

// A service that answers a byte at a time never finishes a job: whichever request is out
// (creation, status or picture), the job ends as a time-out at its deadline, counted from
// the confirm, and leaves the choices for a second try. Meanwhile the overlay lets the user
// go back, by its close button or the keyboard, wherever the focus was: the screen goes and
// nothing of its job shows afterwards, not even at the deadline.
TEST_P(GenerationFlowTable, AServiceTooSlowToFinishEndsTheJobAtItsDeadlineAndTheUserCanLeaveMeanwhile) {
  const Flow f = GetParam();
  const QString timedOut = localized("request_timed_out");
  const struct {
    const char* what;
    Operation trickled;
  } rows[] = {{"creation", Operation::TaskCreate}, {"status", Operation::TaskInfo}, {"picture", Operation::Picture}};
  platform::ViewController* flow = open(f);
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    resetRow();
    h_.service.setTrickle({row.trickled}, 1000);
    VirtualTimeDriver d = driver(f);
    const qint64 confirmed = time_.scheduler.monotonicMs();
    confirm(f);
    ASSERT_TRUE(d.runUntilSeen(
        [&] { return !h_.service.requests(row.trickled).isEmpty() && pollerOf(f).isAwaitingService(); }));
    time_.scheduler.advance(confirmed + JobPoller::kDeadlineMs - 1 - time_.scheduler.monotonicMs());
    EXPECT_TRUE(pollerOf(f).isRunning());
    EXPECT_TRUE(anOverlayShows());
    EXPECT_TRUE(toasts_.toasts.isEmpty());
    time_.scheduler.advance(1);
    drainEvents();
    EXPECT_FALSE(pollerOf(f).isRunning());
    EXPECT_EQ(toasts_.messages(), QStringList{timedOut});
    EXPECT_FALSE(anOverlayShows());
    EXPECT_EQ(resultOnStack(), nullptr);
    EXPECT_EQ(nav_->topViewController(), flow);
    EXPECT_TRUE(choicesKept(f));
  }
  nav_->popToViewController(screen_, false);
  drainEvents();

  const struct {
    const char* what;
    std::function<void(LoadingView*)> press;
  } ways[] = {
      {"close button", [](LoadingView* o) { o->closeButton()->click(); }},
      {"Esc", [this](LoadingView*) { QTest::keyClick(window_->focusWidget(), Qt::Key_Escape); }},
      {"Back key", [this](LoadingView*) { QTest::keyClick(window_->focusWidget(), Qt::Key_Back); }},
  };
  for (const auto& way : ways) {
    SCOPED_TRACE(way.what);
    resetRow();
    h_.service.setTrickle({Operation::TaskCreate}, 1000);
    QPointer<platform::ViewController> leaving = open(f);
    VirtualTimeDriver d = driver(f);
    confirm(f);
    ASSERT_TRUE(d.runUntilSeen([&] { return creations() == 1; }));
    LoadingView* overlay = nullptr;
    for (LoadingView* l : window_->findChildren<LoadingView*>())
      if (l->isShowing()) overlay = l;
    ASSERT_NE(overlay, nullptr);
    EXPECT_TRUE(overlay->closeButton()->isVisible());
    way.press(overlay);
    EXPECT_FALSE(anOverlayShows());
    // The screen slides away and is freed; the shared runner's job lives on without it.
    EXPECT_TRUE(processEventsUntil(
        [&] {
          time_.scheduler.advance(16);
          return leaving.isNull();
        },
        10000));
    EXPECT_EQ(nav_->topViewController(), screen_);
    time_.scheduler.advance(JobPoller::kDeadlineMs);
    drainEvents();
    EXPECT_FALSE(TaskProcessor::shared().isRunning());
    EXPECT_TRUE(toasts_.toasts.isEmpty());
    EXPECT_TRUE(alerts_.alerts.isEmpty());
    EXPECT_EQ(resultOnStack(), nullptr);
    EXPECT_FALSE(anOverlayShows());
    EXPECT_EQ(nav_->topViewController(), screen_);
  }
}

INSTANTIATE_TEST_SUITE_P(Flows, GenerationFlowTable,
                         ::testing::Values(Flow::Custom, Flow::Baby, Flow::Template, Flow::Age),
                         [](const ::testing::TestParamInfo<Flow>& info) { return std::string(flowName(info.param)); });

}  // namespace
