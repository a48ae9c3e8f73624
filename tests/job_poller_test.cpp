// The poll engine on virtual time against the in-process local service: how each answer of
// the service ends a job (the age policy unless named), what the four flows' policies
// change, and what a screen that goes mid-job leaves behind. Every job checks that the
// overlay was shown once and hidden exactly once.
#include <gtest/gtest.h>

#include <QJsonObject>

#include "Common/Utils/ImageHistoryManager.h"
#include "Common/Utils/JobTime.h"
#include "Common/Utils/TaskProcessor.h"
#include "Common/Utils/UtilsImageLoader.h"
#include "Core/Localized.h"
#include "Module/Custom/GenerationResultViewController.h"
#include "platform/ui/AnimatedImageView.h"
#include "support/JobFixture.h"

namespace {

using localservice::JobOutcome;
using localservice::Operation;
using localservice::Reply;

// The counters read the requests the local service has recorded, so they show what was really
// sent, not what the poller believes. They count from the last resetRow(), which a test with
// several rows calls before each row.
class JobEngine : public JobFixture {
 protected:
  // The screens on the stack, from the root up.
  QStringList stack() const {
    QStringList out;
    for (platform::ViewController* vc : nav_->viewControllers()) out << vc->className();
    return out;
  }
  // Null when the top screen is of another class, so a bare ASSERT_TRUE(topResult()) also checks
  // that a result screen is on top.
  GenerationResultViewController* topResult() const {
    return qobject_cast<GenerationResultViewController*>(nav_->topViewController());
  }
  int statusQueries() const { return int(h_.service.requests(Operation::TaskInfo).size()); }
  int pictureRequests() const { return int(h_.service.requests(Operation::Picture).size()); }
  int historyCount() const { return int(ImageHistoryManager::shared().list.size()); }
  // The counts are exact, so a second hide fails as surely as a missing one. A screen used for
  // several jobs needs resetRow() between them, or the second job would read 2 shows.
  void expectOverlayOnceAndGone() {
    EXPECT_EQ(screen_->overlay.shows, 1);
    EXPECT_EQ(screen_->overlay.hides, 1);
    EXPECT_FALSE(screen_->loadingView()->isShowing());
  }
  // Ready for the next row: a fresh screen's counters too.
  void resetRow() {
    // The name hides the base version, which has to be called explicitly or the service's and
    // recorders' state would carry over.
    JobFixture::resetRow();
    screen_->overlay = OverlayRecorder();
  }
  // Jobs are numbered from 1, and the numbering runs on across resetRow(): the second job of a
  // test is 2 even after a reset.
  QString resultUrl(int job) const { return h_.url(QStringLiteral("/pictures/result/%1.jpg").arg(h_.service.taskId(job))); }
};

TEST_F(JobEngine, TenPendingRepliesThenThePicture) {
  // Ten replies say pending and the eleventh says done, so the job takes eleven queries.
  h_.service.setJobFinishAfter(10);
  JobPoller poller(JobPolicy::ageChange());
  start(poller);
  VirtualTimeDriver driver = driverFor(poller);
  // The first query goes out as soon as the job exists; the next one is due 3000 ms after
  // its reply, not a millisecond earlier.
  ASSERT_TRUE(driver.settle());
  ASSERT_EQ(statusQueries(), 1);
  // The two advances, 2999 and then 1, pin the wait from both sides: a shorter wait fails the
  // first count, a longer one the second.
  time_.scheduler.advance(2999);
  ASSERT_TRUE(driver.settle());
  EXPECT_EQ(statusQueries(), 1);
  time_.scheduler.advance(1);
  ASSERT_TRUE(driver.settle());
  EXPECT_EQ(statusQueries(), 2);
  ASSERT_TRUE(finish(poller));

  const QList<qint64> times = queryTimes();
  ASSERT_EQ(times.size(), 11);
  // Replies take no virtual time here, so the queries fall at 0, 3000, 6000 and so on up to 30000
  // ms after the creation.
  for (int i = 0; i < times.size(); ++i) EXPECT_EQ(times[i] - creationTime_, 3000 * i) << "query " << i;
  // The count is of repeats and leaves out the first query: 11 queries make 10.
  EXPECT_EQ(poller.monitorCount, 10);
  ASSERT_TRUE(topResult());
  EXPECT_EQ(topResult()->type, ResultType::ageChanger);
  const auto received = events("api_swapface", "receive");
  ASSERT_EQ(received.size(), 1);
  // Ten waits of 3000 ms on the virtual clock, from the creation to the reply that says done.
  EXPECT_EQ(received[0].params["duration"].toString(), "30000ms");
  EXPECT_EQ(received[0].params["api_name"].toString(), "ai-ageify");
  EXPECT_EQ(received[0].params["task_id"].toString(), h_.service.taskId(1));
  EXPECT_TRUE(platform::Haptics::shared().calls().contains("impact medium"));
  EXPECT_TRUE(toasts_.toasts.isEmpty());
  expectOverlayOnceAndGone();
  EXPECT_EQ(historyCount(), 1);
}

TEST_F(JobEngine, AJobThatNeverFinishesIsGivenUpAfterThirtyRepeats) {
  h_.service.setJobOutcomes({JobOutcome::Never});
  JobPoller poller(JobPolicy::ageChange());
  start(poller);
  ASSERT_TRUE(finish(poller));
  // One first query and 30 repeats. The limit is on repeats, so the service sees one request more
  // than monitorCount shows.
  EXPECT_EQ(statusQueries(), 31);
  EXPECT_EQ(poller.monitorCount, 30);
  EXPECT_EQ(toasts_.messages(), QStringList{localized("request_timed_out")});
  EXPECT_EQ(stack(), (QStringList{"ViewController", "JobScreen"}));
  expectOverlayOnceAndGone();
  // Nothing of the job is left waiting.
  ASSERT_TRUE(driverFor(poller).runUntilIdle());
  // An empty due time means that no timer is left in the scheduler, so a late query cannot follow
  // the time-out toast.
  EXPECT_FALSE(time_.scheduler.nextCallDueMs());
  EXPECT_EQ(statusQueries(), 31);
}

TEST_F(JobEngine, AFailedOrUnreadableStatusEndsAfterOneQuery) {
  struct Case {
    const char* what;
    std::function<void()> arrange;
  };
  // The first two rows change how the job itself ends, the other three replace one status reply.
  // After a replaced reply the service would answer normally, so a poller that tried again would
  // get its picture and fail the counts below.
  const Case cases[] = {
      {"failed", [&] { h_.service.setJobOutcomes({JobOutcome::Failed}); }},
      {"no-url", [&] { h_.service.setJobOutcomes({JobOutcome::NoUrl}); }},
      {"code 0", [&] { h_.service.scriptNext(Operation::TaskInfo, Reply::code(0)); }},
      {"garbage", [&] { h_.service.scriptNext(Operation::TaskInfo, Reply::raw("<html>busy</html>")); }},
      {"cut off", [&] { h_.service.scriptNext(Operation::TaskInfo, Reply::cutOff()); }},
  };
  h_.service.setJobFinishAfter(0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    resetRow();
    c.arrange();
    JobPoller poller(JobPolicy::ageChange());
    start(poller);
    ASSERT_TRUE(finish(poller));
    EXPECT_EQ(statusQueries(), 1);
    EXPECT_EQ(pictureRequests(), 0);
    EXPECT_EQ(toasts_.messages(), QStringList{localized("request_timed_out")});
    expectOverlayOnceAndGone();
  }

  // The service stops while the query waits for its answer.
  SCOPED_TRACE("service stopped");
  resetRow();
  // The long delay keeps the reply outstanding, so that the stop below hits an open query and not
  // the wait between two.
  h_.service.scriptNext(Operation::TaskInfo, Reply::standard().delayed(10000));
  JobPoller poller(JobPolicy::ageChange());
  start(poller);
  // The request must have reached the service before it stops. Otherwise the test would be about a
  // connection that cannot be made.
  ASSERT_TRUE(processEventsUntil([&] { return statusQueries() == 1; }, 20000));
  h_.service.stop();
  ASSERT_TRUE(finish(poller));
  EXPECT_EQ(toasts_.messages(), QStringList{localized("request_timed_out")});
  expectOverlayOnceAndGone();
  EXPECT_EQ(historyCount(), 0);
}

TEST_F(JobEngine, OnlyAnAbsoluteWebAddressIsFetched) {
  h_.service.setJobFinishAfter(0);
  // Each address fails in its own way: empty, no scheme, a local file, a scheme other than web, a
  // web scheme without a host, and a bare path that would need a base address.
  for (const QString& address : {QString(""), QString("abc"), QString("file:///etc/passwd"), QString("ftp://h/p.png"),
                                 QString("https:///p.png"), QString("/pictures/result/local-1.jpg")}) {
    SCOPED_TRACE(address.toStdString());
    resetRow();
    // The reply is otherwise that of a finished job, code 1 and status 1, so the address alone can
    // be the reason for the time-out text.
    h_.service.scriptNext(Operation::TaskInfo,
                          Reply::object({{"code", 1}, {"data", QJsonObject{{"task_status", 1}, {"file_url", address}}}}));
    JobPoller poller(JobPolicy::ageChange());
    start(poller);
    ASSERT_TRUE(finish(poller));
    EXPECT_EQ(statusQueries(), 1);
    EXPECT_EQ(pictureRequests(), 0);
    EXPECT_EQ(toasts_.messages(), QStringList{localized("request_timed_out")});
    expectOverlayOnceAndGone();
  }
}

TEST_F(JobEngine, TheStatusDecidesOverTheAddress) {
  h_.service.setJobFinishAfter(0);
  // Status 0 with an address: still running.
  h_.service.scriptNext(Operation::TaskInfo,
                        Reply::object({{"code", 1}, {"data", QJsonObject{{"task_status", 0}, {"file_url", resultUrl(1)}}}}));
  JobPoller first(JobPolicy::ageChange());
  start(first);
  ASSERT_TRUE(finish(first));
  // The scripted reply covers the first query alone. The second gets the service's normal answer,
  // done, and the picture is requested once, not once for each reply that carried an address.
  EXPECT_EQ(statusQueries(), 2);
  EXPECT_EQ(pictureRequests(), 1);
  ASSERT_TRUE(topResult());
  expectOverlayOnceAndGone();

  // No status but an address: the picture is fetched.
  pushScreen();
  // The first job left its result screen on the stack, so the second runs from a newly pushed
  // screen. The reset follows the push so that it clears the counters of that new screen.
  resetRow();
  // A missing status is not read as 0: were it pending, a second query would go out and the count
  // below would be 2.
  h_.service.scriptNext(Operation::TaskInfo, Reply::object({{"code", 1}, {"data", QJsonObject{{"file_url", resultUrl(2)}}}}));
  JobPoller second(JobPolicy::ageChange());
  start(second);
  ASSERT_TRUE(finish(second));
  EXPECT_EQ(statusQueries(), 1);
  EXPECT_EQ(pictureRequests(), 1);
  ASSERT_TRUE(topResult());
  expectOverlayOnceAndGone();
}

TEST_F(JobEngine, ASlowServiceGetsOneQueryAtATimeEachThreeSecondsAfterItsLateReply) {
  // Two pending replies and then done, which gives the three queries the loop walks through.
  h_.service.setJobFinishAfter(2);
  h_.service.setSlowMs(1000);  // long enough that a loaded machine still looks before the reply comes
  h_.service.setJobOutcomes({JobOutcome::Slow});
  JobPoller poller(JobPolicy::ageChange());
  start(poller);
  VirtualTimeDriver driver = driverFor(poller);
  QList<qint64> replies;
  for (int query = 1; query <= 3; ++query) {
    SCOPED_TRACE(query);
    ASSERT_TRUE(processEventsUntil([&] { return statusQueries() == query; }, 20000));
    // The reply is late: while it travels, time passes and no second query goes out.
    time_.scheduler.advance(5000);
    // The clock has jumped past the usual 3000 ms, yet the poller is still in its query: the wait
    // is not armed until the reply is in.
    EXPECT_EQ(poller.phase(), JobPoller::Phase::Querying);
    ASSERT_TRUE(driver.settle());
    EXPECT_EQ(statusQueries(), query);
    // Taken once the reply has been handled. With the first query at 0, the reply counts as 5000
    // and the next query is due at 8000, not at 3000 or 6000.
    replies << time_.scheduler.monotonicMs();
    // The third reply says done, so there is no further wait to step over.
    if (query < 3) {
      ASSERT_TRUE(driver.step());
    }
  }
  ASSERT_TRUE(finish(poller));
  const QList<qint64> times = queryTimes();
  ASSERT_EQ(times.size(), 3);
  EXPECT_EQ(times[1], replies[0] + 3000);
  EXPECT_EQ(times[2], replies[1] + 3000);
  ASSERT_TRUE(topResult());
  expectOverlayOnceAndGone();
}

TEST_F(JobEngine, APictureThatDoesNotComeEndsWithoutAResult) {
  h_.service.setJobFinishAfter(0);
  // The text for a broken transfer is obtained at run time and not written out here. The assertion
  // keeps an empty text from matching an empty toast.
  const QString cutOffText = cutOffPictureText();
  ASSERT_FALSE(cutOffText.isEmpty());

  struct Case {
    const char* what;
    std::function<void()> arrange;
    QString toast;
  };
  // A reply that arrives but holds no usable picture gives the general error text, while a
  // transfer that breaks off shows the transfer's own error.
  const Case cases[] = {
      {"picture-missing", [&] { h_.service.setJobOutcomes({JobOutcome::PictureMissing}); }, localized("unknown_error")},
      {"picture-not-image", [&] { h_.service.setJobOutcomes({JobOutcome::PictureNotImage}); },
       localized("unknown_error")},
      {"picture cut off", [&] { h_.service.scriptNext(Operation::Picture, Reply::cutOff()); }, cutOffText},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    resetRow();
    c.arrange();
    JobPoller poller(JobPolicy::ageChange());
    start(poller);
    ASSERT_TRUE(finish(poller));
    EXPECT_EQ(pictureRequests(), 1);
    EXPECT_EQ(toasts_.messages(), QStringList{c.toast});
    EXPECT_EQ(stack(), (QStringList{"ViewController", "JobScreen"}));
    EXPECT_EQ(historyCount(), 0);
    // The buzz belongs to a picture that arrived; a finished status alone does not cause it.
    EXPECT_TRUE(platform::Haptics::shared().calls().isEmpty());
    expectOverlayOnceAndGone();
    // The timing events are still written; without a picture its size is the integer 0.
    ASSERT_TRUE(waitForEvent("done", "show"));
    const QVariant size = events("done", "show")[0].params["phtoto_size"];
    // The type is checked as well as the value, because a size that was really measured is logged
    // as a double.
    EXPECT_EQ(size.typeId(), QMetaType::Int);
    EXPECT_EQ(size.toInt(), 0);
    // The receive event belongs to the status reply that said done, so it is there although the
    // download failed.
    EXPECT_EQ(events("api_swapface", "receive").size(), 1);
  }
}

TEST_F(JobEngine, ACreationThatFailsAsksNothingMore) {
  struct Case {
    const char* what;
    JobOutcome outcome;
    QStringList alerts;
    QStringList toasts;
  };
  // The swap limit is the one refusal shown as an alert. The other shows the service's own message
  // as a toast.
  const Case cases[] = {
      {"swap-limit", JobOutcome::SwapLimit, {localized("swap_limit_alert")}, {}},
      {"refused", JobOutcome::Refused, {}, {"Server error!"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    resetRow();
    h_.service.setJobOutcomes({c.outcome});
    JobPoller poller(JobPolicy::ageChange());
    start(poller);
    ASSERT_TRUE(finish(poller));
    // Running on until nothing is due gives a status query scheduled by mistake the chance to go
    // out before the count is taken.
    ASSERT_TRUE(driverFor(poller).runUntilIdle());
    EXPECT_EQ(statusQueries(), 0);
    EXPECT_EQ(alerts_.titles(), c.alerts);
    EXPECT_EQ(toasts_.messages(), c.toasts);
    expectOverlayOnceAndGone();
  }

  SCOPED_TRACE("no service");
  resetRow();
  // Stopped before the upload, so the creation request itself finds nobody. It comes last because
  // the service stays down for the rest of the test.
  h_.service.stop();
  const QString refused = unreachableCreationText();
  ASSERT_FALSE(refused.isEmpty());
  JobPoller poller(JobPolicy::ageChange());
  start(poller);
  ASSERT_TRUE(finish(poller));
  EXPECT_EQ(toasts_.messages(), QStringList{refused});
  EXPECT_TRUE(alerts_.alerts.isEmpty());
  expectOverlayOnceAndGone();
}

TEST_F(JobEngine, TheTemplatePolicyWaitsFourSecondsAndSendsOnlyTheTaskId) {
  // One pending reply and then done, which gives two queries and so shows both the first delay and
  // the repeat delay.
  h_.service.setJobFinishAfter(1);
  ArtItemBean bean{203, QString(), QString(), QStringLiteral("c2")};
  JobPoller poller(JobPolicy::templateSwap(SizeType::size_3_4, bean));
  start(poller, photo(Qt::yellow, 300, 400));
  ASSERT_TRUE(finish(poller));
  const QList<qint64> times = queryTimes();
  ASSERT_EQ(times.size(), 2);
  // Unlike the age policy, which asks at once, this one waits before its first query. The later
  // waits are the same 3000 ms.
  EXPECT_EQ(times[0] - creationTime_, 4000);
  EXPECT_EQ(times[1] - times[0], 3000);
  for (const localservice::RecordedRequest& r : h_.service.requests(Operation::TaskInfo)) {
    // The absence of the field is checked, not an empty value.
    EXPECT_FALSE(r.json().contains("api_type"));
    EXPECT_EQ(r.json()["task_id"].toString(), h_.service.taskId(1));
  }
  EXPECT_EQ(h_.service.requests(Operation::TaskCreate)[0].json()["template_id"].toInt(), 203);
  ASSERT_TRUE(topResult());
  EXPECT_EQ(topResult()->type, ResultType::faceSwap);
  EXPECT_EQ(topResult()->size(), SizeType::size_3_4);
  expectOverlayOnceAndGone();

  // A creation error other than the swap limit reads as a time-out.
  pushScreen();
  resetRow();
  h_.service.setJobOutcomes({JobOutcome::Refused});
  JobPoller again(JobPolicy::templateSwap(SizeType::size_1_1, bean));
  start(again, photo(Qt::yellow));
  ASSERT_TRUE(finish(again));
  EXPECT_EQ(toasts_.messages(), QStringList{localized("request_timed_out")});
  // The result screen in the middle is from the first job. The refused one added none, since this
  // flow pushes its screen when a job is created and here there was no job.
  EXPECT_EQ(stack(), (QStringList{"ViewController", "JobScreen", "GenerationResultViewController", "JobScreen"}));
  expectOverlayOnceAndGone();
}

TEST_F(JobEngine, FaceSwapsShowTheResultScreenFromCreationAndTakeItBackOnFailure) {
  h_.service.setJobFinishAfter(1);
  struct Flow {
    const char* name;
    JobPolicy policy;
  };
  const Flow flows[] = {
      {"template", JobPolicy::templateSwap(SizeType::size_1_1, ArtItemBean{101, {}, {}, QStringLiteral("c1")})},
      {"custom", JobPolicy::customSwap()},
  };
  struct Ending {
    const char* what;
    std::function<void()> arrange;
    bool result;
  };
  // The done row arranges nothing, so it depends on resetRow() leaving no outcome or scripted
  // reply from the row before.
  const Ending endings[] = {
      {"done", [] {}, true},
      {"failed", [&] { h_.service.setJobOutcomes({JobOutcome::Failed}); }, false},
      // Late enough to see the screen pushed before the reply ends the job.
      {"query cut off", [&] { h_.service.scriptNext(Operation::TaskInfo, Reply::cutOff().delayed(300)); }, false},
      {"picture-missing", [&] { h_.service.setJobOutcomes({JobOutcome::PictureMissing}); }, false},
      {"picture cut off", [&] { h_.service.scriptNext(Operation::Picture, Reply::cutOff()); }, false},
  };
  // One image serves all rows. Comparing against it tells whether a result screen still shows the
  // stand-by or has received the served picture.
  const QImage standBy = photo(Qt::yellow, 200, 200);
  for (const Flow& flow : flows) {
    for (const Ending& ending : endings) {
      SCOPED_TRACE(std::string(flow.name) + ", " + ending.what);
      resetRow();
      ending.arrange();
      JobPoller poller(flow.policy);
      start(poller, standBy);
      VirtualTimeDriver driver = driverFor(poller);
      // Pushed as soon as the job exists, under the overlay, showing the stand-by picture.
      ASSERT_TRUE(driver.runUntilSeen([&] { return topResult() != nullptr; }));
      // The pointer is kept for the end of the row, where a successful job must have filled this
      // same screen and not pushed another. After a failure the screen has been popped, so that
      // branch must not use it.
      GenerationResultViewController* result = topResult();
      EXPECT_EQ(result->image(), standBy);
      // The result screen was pushed after the overlay went up, and a push could cover it. The
      // overlay has to stay in front while the job runs.
      EXPECT_TRUE(OverlayRecorder::isTopmost(screen_->loadingView()));
      ASSERT_TRUE(finish(poller));
      ASSERT_TRUE(driver.runUntilIdle());
      if (ending.result) {
        EXPECT_EQ(topResult(), result);
        EXPECT_NE(result->image(), standBy);
        EXPECT_TRUE(toasts_.toasts.isEmpty());
      } else {
        EXPECT_EQ(stack(), (QStringList{"ViewController", "JobScreen"}));
        EXPECT_EQ(toasts_.toasts.size(), 1);
      }
      expectOverlayOnceAndGone();
      // A success leaves its result screen on top, and the next row needs the job screen there.
      // Failed rows have already gone back by themselves.
      if (ending.result) {
        nav_->popToViewController(screen_, false);
        drainEvents();
      }
    }
  }
}

TEST_F(JobEngine, TheBabyPolicyNamesItsKindAndFetchesThroughTheCaches) {
  h_.service.setJobFinishAfter(1);
  JobPoller poller(JobPolicy::babyFace());
  start(poller);
  ASSERT_TRUE(finish(poller));
  for (const localservice::RecordedRequest& r : h_.service.requests(Operation::TaskInfo))
    EXPECT_EQ(r.json()["api_type"].toString(), "ai-baby");
  ASSERT_TRUE(topResult());
  // The job type reaches the result screen through the policy, as it does the api_type of the
  // queries and the api_name of the event.
  EXPECT_EQ(topResult()->type, ResultType::aiBaby);
  // Through the memory cache: the picture is kept there.
  EXPECT_TRUE(UtilsImageLoader::shared().memCache().value(resultUrl(1)).has_value());
  const auto received = events("api_swapface", "receive");
  ASSERT_EQ(received.size(), 1);
  EXPECT_EQ(received[0].params["api_name"].toString(), "ai-baby");
  expectOverlayOnceAndGone();

  // The age policy's plain download leaves the memory cache alone.
  pushScreen();
  resetRow();
  JobPoller age(JobPolicy::ageChange());
  start(age);
  ASSERT_TRUE(finish(age));
  ASSERT_TRUE(topResult());
  // The second job did show its picture, so the empty cache entry is due to the way of fetching
  // and not to a failed download.
  EXPECT_FALSE(UtilsImageLoader::shared().memCache().value(resultUrl(2)).has_value());
}

TEST_F(JobEngine, TheLoadTimeCoversOnlyTheDownload) {
  h_.service.setJobFinishAfter(1);
  // The held-back reply keeps the download open long enough for the clock to be moved while it is
  // under way.
  h_.service.scriptNext(Operation::Picture, Reply::standard().delayed(300));
  JobPoller poller(JobPolicy::ageChange());
  start(poller);
  VirtualTimeDriver driver = driverFor(poller);
  ASSERT_TRUE(driver.runUntilSeen([&] { return poller.phase() == JobPoller::Phase::Downloading; }));
  // Virtual time moves here and nowhere else during the download, so the load time must be exactly
  // 1234 ms.
  time_.scheduler.advance(1234);
  ASSERT_TRUE(finish(poller));
  ASSERT_TRUE(waitForEvent("done", "show"));
  const RecordedEvent shown = events("done", "show")[0];
  EXPECT_EQ(shown.params["load_time"].toString(), "1234ms");
  EXPECT_EQ(shown.params["phtoto_size"].typeId(), QMetaType::Double);
  EXPECT_GT(shown.params["phtoto_size"].toDouble(), 0.0);
  // One wait of 3000 ms. The 1234 ms of the download are not in it, because this span ends with
  // the status reply.
  EXPECT_EQ(events("api_swapface", "receive")[0].params["duration"].toString(), "3000ms");
  // A span whose second time lies before its first reads as zero, not as a negative duration.
  EXPECT_EQ(durationText(5, 3), "0ms");
}

TEST_F(JobEngine, TwoStartsMakeOneJob) {
  h_.service.setJobFinishAfter(0);
  JobPoller poller(JobPolicy::ageChange());
  start(poller);
  // The second start comes while the first job is running and from the same screen, so it is
  // dropped: no second creation request, overlay or result screen.
  start(poller);
  ASSERT_TRUE(finish(poller));
  EXPECT_EQ(h_.service.requests(Operation::TaskCreate).size(), 1);
  EXPECT_EQ(stack(), (QStringList{"ViewController", "JobScreen", "GenerationResultViewController"}));
  expectOverlayOnceAndGone();
}

// The runner follows a job whose screen has gone; a new screen's job takes over from it
// rather than being ignored, and the old job asks nothing more.
TEST_F(JobEngine, ANewScreensJobTakesOverFromOneWhoseScreenHasGone) {
  // Outcomes are handed out in order of creation: the first job never finishes, the second does
  // after one pending reply.
  h_.service.setJobOutcomes({JobOutcome::Never, JobOutcome::Done});
  h_.service.setJobFinishAfter(1);
  JobPoller poller(JobPolicy::ageChange());
  start(poller);
  VirtualTimeDriver driver = driverFor(poller);
  ASSERT_TRUE(driver.settle());
  // The old job has had its first reply and has a timer pending, the state in which it could still
  // send a query after the takeover.
  ASSERT_EQ(poller.phase(), JobPoller::Phase::Waiting);
  nav_->popToViewController(root_, false);
  // Popped screens may be deleted later from the event loop, so the events are drained to make
  // sure the old screen is gone before the new job starts.
  drainEvents();
  pushScreen();
  // The same poller is used again, still busy with the old job. With the old screen alive this
  // call would be ignored, as in TwoStartsMakeOneJob.
  start(poller);
  ASSERT_TRUE(finish(poller));
  EXPECT_EQ(h_.service.requests(Operation::TaskCreate).size(), 2);
  ASSERT_TRUE(topResult());
  expectOverlayOnceAndGone();
  ASSERT_TRUE(driver.runUntilIdle());
  int oldJobQueries = 0;
  for (const localservice::RecordedRequest& r : h_.service.requests(Operation::TaskInfo))
    if (r.json()["task_id"].toString() == h_.service.taskId(1)) ++oldJobQueries;
  // The one query went out before the screen left. A second would mean that the old timer had
  // outlived the takeover.
  EXPECT_EQ(oldJobQueries, 1);
  EXPECT_TRUE(toasts_.toasts.isEmpty());
}

// The screen goes while its job is at `phase`: nothing of the job shows, no overlay is left
// over the window. A screen's own flow stops there; the shared runner follows the job to
// its end, logging and buzzing, without a result screen.
TEST_F(JobEngine, AScreenThatGoesMidJobLeavesNothingBehind) {
  struct Case {
    const char* what;
    JobPoller::Phase phase;
    int queriesBefore;  // the screen goes once this many queries went out
  };
  // The download row needs three queries because two pending replies come before the one that says
  // done.
  const Case cases[] = {
      {"during a query", JobPoller::Phase::Querying, 1},
      {"during a 3.0 s wait", JobPoller::Phase::Waiting, 1},
      {"during the download", JobPoller::Phase::Downloading, 3},
  };
  h_.service.setJobFinishAfter(2);
  // The policy decides the two behaviours: the age policy stands for the shared runner, the baby
  // policy for a flow that ends with its screen.
  for (bool runner : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(runner ? "runner, " : "baby screen, ") + c.what);
      resetRow();
      // The delays hold each reply back for a moment, so the loop below can catch the poller while
      // a request is still open.
      h_.service.scriptNext(Operation::Picture, Reply::standard().delayed(200));
      for (int i = 0; i < 3; ++i) h_.service.scriptNext(Operation::TaskInfo, Reply::standard().delayed(100));
      JobPoller poller(runner ? JobPolicy::ageChange() : JobPolicy::babyFace());
      start(poller);
      VirtualTimeDriver driver = driverFor(poller);
      // Stop at the phase, before its request has come back.
      QElapsedTimer timer;
      timer.start();
      // Events are handled in slices of 5 ms, so a phase that lasts as long as one delayed reply
      // is not run past. The virtual clock is stepped just when the poller waits and the row is
      // after a later phase. The limit of 20 s is real time, so a poller that gets stuck fails the
      // phase assertion instead of hanging the test.
      while (!(poller.phase() == c.phase && statusQueries() >= c.queriesBefore) && timer.elapsed() < 20000) {
        if (c.phase == JobPoller::Phase::Waiting && poller.phase() == JobPoller::Phase::Waiting) break;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (poller.phase() == JobPoller::Phase::Waiting && c.phase != JobPoller::Phase::Waiting) driver.step();
      }
      ASSERT_EQ(poller.phase(), c.phase);
      // Taken before the screen goes, so that the baby flow can be held to not a single query
      // more.
      const int queries = statusQueries();
      nav_->popToViewController(root_, false);
      drainEvents();
      ASSERT_TRUE(driver.runUntil([&] { return !poller.isRunning(); }));
      ASSERT_TRUE(driver.runUntilIdle());
      EXPECT_TRUE(toasts_.toasts.isEmpty());
      EXPECT_TRUE(alerts_.alerts.isEmpty());
      EXPECT_EQ(stack(), QStringList{"ViewController"});
      // The overlay is looked for in the whole window, since one that outlived its screen would
      // not be found through that screen.
      EXPECT_TRUE(window_->findChildren<LoadingView*>().isEmpty());
      if (runner) {
        // Two pending replies and the done one make three, at whichever phase the screen left: the
        // runner neither stops early nor starts over.
        EXPECT_EQ(statusQueries(), 3);
        EXPECT_EQ(events("api_swapface", "receive").size(), 1);
        EXPECT_TRUE(platform::Haptics::shared().calls().contains("impact medium"));
      } else {
        EXPECT_EQ(statusQueries(), queries);
        EXPECT_TRUE(events("api_swapface", "receive").isEmpty());
        EXPECT_TRUE(platform::Haptics::shared().calls().isEmpty());
      }
      pushScreen();
    }
  }
}

// The engine knows no screen: a screen that only records what it is handed gets one
// outcome per job, after the overlay is down, and hears of the job's creation only when
// the service made one.
TEST_F(JobEngine, EachJobHandsItsScreenOneOutcome) {
  // It is both the screen on the stack and the delegate. shown is a balance, not a count of calls:
  // 1 while the overlay is up, 0 when each show has had its hide.
  class Recorder : public platform::ViewController, public TaskProcessorDelegate {
   public:
    int shown = 0, created = 0;
    bool overlayUpWhenEnded = false;
    QList<JobPoller::Outcome> outcomes;
    void showLoading() override { ++shown; }
    void hideLoading() override { --shown; }
    void jobCreated(const JobPolicy&, const QImage&) override { ++created; }
    void jobEnded(const JobPolicy&, const JobPoller::Outcome& outcome) override {
      // Once set, the flag stays set, so a later outcome cannot cover up one that came while the
      // overlay was still showing.
      overlayUpWhenEnded = overlayUpWhenEnded || shown > 0;
      outcomes << outcome;
    }
  };
  using Kind = JobPoller::Outcome::Kind;
  struct Case {
    const char* what;
    JobOutcome service;
    Kind kind;
    std::optional<QString> message;
    int created;
  };
  // A message comes with the Failure kind alone. For a time-out or the swap limit the outcome
  // carries none, and the screen has to choose the text from the kind.
  const Case cases[] = {
      {"done", JobOutcome::Done, Kind::Picture, std::nullopt, 1},
      {"failed", JobOutcome::Failed, Kind::TimedOut, std::nullopt, 1},
      {"picture-missing", JobOutcome::PictureMissing, Kind::Failure, localized("unknown_error"), 1},
      {"refused", JobOutcome::Refused, Kind::Failure, QStringLiteral("Server error!"), 0},
      {"swap-limit", JobOutcome::SwapLimit, Kind::SwapLimit, std::nullopt, 0},
  };
  h_.service.setJobFinishAfter(0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    resetRow();
    h_.service.setJobOutcomes({c.service});
    auto* recorder = new Recorder;
    nav_->pushViewController(recorder, false);
    JobPoller poller(JobPolicy::ageChange());
    // The delegate is set before the upload, which may call showLoading() at once. start() is not
    // used here because the recorder, and not the fixture's screen, has to receive the callbacks.
    poller.setDelegate(recorder);
    poller.type = API::TaskCreateType::ageChanger;
    poller.upload(API::TaskCreateType::ageChanger, photo(Qt::blue), std::nullopt, std::nullopt, std::nullopt,
                  QStringLiteral("70"));
    ASSERT_TRUE(finish(poller));
    ASSERT_EQ(recorder->outcomes.size(), 1);
    const JobPoller::Outcome& outcome = recorder->outcomes[0];
    EXPECT_EQ(outcome.kind, c.kind);
    EXPECT_EQ(outcome.message, c.message);
    // The picture is there exactly when the kind is Picture, so a screen can rely on the kind
    // without testing the image.
    EXPECT_EQ(outcome.picture.isNull(), c.kind != Kind::Picture);
    EXPECT_EQ(recorder->created, c.created);
    EXPECT_FALSE(recorder->overlayUpWhenEnded);
    EXPECT_EQ(recorder->shown, 0);
    // Nothing is shown for it: the screen decides what the user sees.
    EXPECT_EQ(nav_->topViewController(), recorder);
    EXPECT_TRUE(toasts_.toasts.isEmpty());
    EXPECT_TRUE(alerts_.alerts.isEmpty());
    // The pointer is not used after this pop, so all checks on the recorder stand above it.
    nav_->popToViewController(screen_, false);
    drainEvents();
  }
}

// An age job from the runner to the stored record: the result screen on top shows the
// served picture stamped, the history holds its pixels unstamped, the overlay is gone.
TEST_F(JobEngine, AnAgeJobThroughTheRunnerEndsOnTheResultScreen) {
  h_.service.setJobFinishAfter(2);
  TaskProcessor& runner = TaskProcessor::shared();
  runner.setDelegate(screen_);
  runner.type = API::TaskCreateType::ageChanger;
  // The runner is shared by the whole process and keeps its count between jobs. Starting from 0
  // gives this job its full number of repeats.
  runner.monitorCount = 0;
  runner.upload(API::TaskCreateType::ageChanger, photo(Qt::blue, 300, 400), std::nullopt, std::nullopt, std::nullopt,
                QStringLiteral("80"));
  // Built by hand around the shared runner. The predicate tells the driver when a reply is
  // outstanding, so that it waits for the network instead of moving the clock.
  VirtualTimeDriver driver(time_.scheduler, [&] { return runner.isAwaitingService(); });
  ASSERT_TRUE(driver.runUntil([&] { return !runner.isRunning(); }));
  ASSERT_TRUE(driver.runUntilIdle());
  EXPECT_EQ(statusQueries(), 3);
  EXPECT_EQ(h_.service.requests(Operation::TaskCreate)[0].json()["target_age"].toString(), "80");

  GenerationResultViewController* result = topResult();
  ASSERT_TRUE(result);
  // The picture is fetched again straight from the service to have the unstamped original to
  // compare with. The inner lambda is called on the spot and passes on a finished request.
  const platform::UrlResult served = fetchAndWait([&] {
    platform::UrlRequest r;
    r.url = QUrl(resultUrl(1));
    return r;
  }());
  const QImage picture = QImage::fromData(served.data);
  ASSERT_FALSE(picture.isNull());
  // Both sides are brought to one pixel format, as images that differ merely in format could
  // otherwise compare as unequal.
  const QImage shown = result->imageView()->image().convertToFormat(QImage::Format_RGB32);
  ASSERT_EQ(shown.size(), picture.size());
  // Stamped: the bottom-right corner differs from the served picture, the top-left does not.
  EXPECT_EQ(shown.pixel(5, 5), picture.convertToFormat(QImage::Format_RGB32).pixel(5, 5));
  // The region is the right third of the bottom sixth. In a picture of 300 by 400 it starts at
  // (200, 333) and measures 100 by 66. It has to differ somewhere, not in each pixel.
  EXPECT_NE(shown.copy(shown.width() * 2 / 3, shown.height() * 5 / 6, shown.width() / 3, shown.height() / 6),
            picture.convertToFormat(QImage::Format_RGB32)
                .copy(shown.width() * 2 / 3, shown.height() * 5 / 6, shown.width() / 3, shown.height() / 6));

  ImageHistoryManager& history = ImageHistoryManager::shared();
  ASSERT_EQ(history.list.size(), 1);
  const auto record = history.list[0];
  EXPECT_EQ(record->type, ResultType::ageChanger);
  ASSERT_TRUE(record->gif_url);
  // The record holds a file URL, so it is turned into a path before it is compared with the cache
  // directory.
  EXPECT_TRUE(QUrl(*record->gif_url).toLocalFile().startsWith(UtilsImageLoader::shared().cacheDir()));
  const QImage stored(history.picturePath(record->imageName));
  // An exact comparison: the history must take the picture before the stamp is drawn and store it
  // without loss.
  EXPECT_EQ(stored.convertToFormat(QImage::Format_RGB32), picture.convertToFormat(QImage::Format_RGB32));
  QFile db(history.dbJSONURL());
  ASSERT_TRUE(db.open(QIODevice::ReadOnly));
  // Reading the file shows that the record was written to disk and is not just held in the list in
  // memory.
  EXPECT_TRUE(db.readAll().contains("\"ageChanger\""));
  EXPECT_FALSE(screen_->loadingView()->isShowing());
  EXPECT_TRUE(window_->findChildren<LoadingView*>().size() <= 1);
  expectOverlayOnceAndGone();
}

}  // namespace
