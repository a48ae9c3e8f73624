// The first-run guide on virtual time: the welcome page's minimum time and advertisement
// step, the overlay's continue and links, the carousel's advance and automatic end, and the
// controller's notice, pause and finish.
#include <gtest/gtest.h>

#include <QDir>
#include <QLabel>
#include <QPointer>
#include <QTest>

#include "Commercial/guide/BtnListner.h"
#include "Commercial/guide/GuidePageVC.h"
#include "Commercial/guide/View/FaceSwapGuideUIView.h"
#include "Commercial/guide/View/Guide1View.h"
#include "Commercial/guide/View/Guide2ItemCell.h"
#include "Commercial/guide/View/Guide2View.h"
#include "Commercial/guide/View/NetWorkView.h"
#include "API/API.h"
#include "Common/Controller/ZTNavgationViewController.h"
#include "Common/View/CustomPageContorl.h"
#include "Common/View/Theme.h"
#include "Core/AppStatusMgr.h"
#include "Core/NetworkMonitor.h"
#include "Core/UtilsLog.h"
#include "Module/Index/IndexViewController.h"
#include "QN/AppConfigMgr.h"
#include "QN/QNConfigMgr.h"
#include "QN/QNMediationMgr.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/PathMonitor.h"
#include "platform/foundation/Scheduler.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/media/VectorAnimationPlayer.h"
#include "platform/media/VectorAnimationView.h"
#include "platform/media/VideoPlayer.h"
#include "platform/services/AdNetwork.h"
#include "platform/services/WebPages.h"
#include "platform/ui/AttributedString.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ViewAnimation.h"
#include "platform/ui/Window.h"
#include "support/ConfigTestSupport.h"
#include "support/DrainEvents.h"
#include "support/MediationTestSupport.h"
#include "support/ScopedShared.h"

namespace {

using platform::AdNetwork;

// Drives the first-run guide on virtual time with scripted players, network path and ads, so waits
// of many seconds can be checked to the millisecond. GuideTest holds the shared fakes, and the
// fixtures derived from it build the welcome page, its overlay, the carousel or, through launch(),
// the whole controller. Tests end clips with finishPlaying(), move the clock with tick(), then
// read view state, logged events and recorded calls. This recorder joins both arguments of a click
// into one string, such as "auto:end".
struct RecordingBtnListner : BtnListner {
  QStringList calls;
  void onBtnClick(const QString& type, bool isEnd) override { calls << type + (isEnd ? ":end" : ":page"); }
};

// The base of the fixtures below. A derived SetUp calls this one first, so the network path is
// scripted and satisfied before any screen is made.
class GuideTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::PathSource::setSharedForTesting(&path);
    path.setSatisfied(true);
  }
  void TearDown() override {
    AdNetwork::shared().closeShowingAd();
    // The window goes here and not in the destructor because members of a derived fixture, such as
    // the listener the pages point to, are destroyed before the members of this class.
    window.reset();
    drainEvents();
  }
  // The cast is unchecked: it holds only for players made while the videos member below is in
  // force.
  platform::FakeVideoPlayer* fake(platform::VideoPlayer* p) { return static_cast<platform::FakeVideoPlayer*>(p); }
  // Work that a timer hands to the main queue has also run when this returns. tick(0) moves no
  // time and just runs what is already due.
  void tick(qint64 ms) {
    time.scheduler.advance(ms);
    drainMainQueue();
  }

  platform::ScopedVirtualTime time;
  platform::ScopedFakeVideoPlayers videos;
  platform::ScopedFakeVectorAnimationPlayers animations;
  // Never destroyed: monitors made by the screens may outlive the test.
  platform::ScriptedPathSource& path = *new platform::ScriptedPathSource;
  EventLogRecorder events;
  // Declared last, so it is built after the fakes and would be destroyed before them.
  std::unique_ptr<platform::Window> window = std::make_unique<platform::Window>();
};

// ---- welcome page -------------------------------------------------------------------

class WelcomePage : public GuideTest {
 protected:
  // Also called by hand in the splash test, which needs a new page for each of its rows.
  void SetUp() override {
    GuideTest::SetUp();
    page = new Guide1View(window.get());
    page->resize(390, 844);
    page->mListener = &listener;
  }
  // Starts the ad service with a ready "page_ad_splash".
  void readyAd() {
    // Starts from a reset ad service, so an ad from an earlier row or test cannot count as ready.
    AdNetwork::shared().resetForTesting();
    platform::Bundle::main().setInfoValueForTesting("MediationSdkKey", "sdk-key");
    QNMediationMgr::shared().setConfig(
        {{"mediation", QVariantList{placement("page_ad_splash", "splash", "unit-splash", {"application"},
                                              {"splash_complete"})}}});
    QNMediationMgr::shared().initSdk();
    tick(0);
    ASSERT_TRUE(QNMediationMgr::shared().requestAd("page_ad_splash", "application"));
    // These 300 ms pass for the page's own timer too, so a caller has to take them off its own
    // waits.
    tick(300);
    ASSERT_TRUE(QNMediationMgr::shared().isAdReady("page_ad_splash"));
  }
  bool buttonShown() const { return !page->originGuideView->button()->isHidden(); }
  // Looks before each step of 1 ms, so the result is exact. It is a reading of the clock, not a
  // duration, and callers subtract their own start. It is -1 if the button has not come within
  // limitMs.
  qint64 buttonAt(qint64 limitMs) {
    for (qint64 t = 0; t <= limitMs; t += 1) {
      if (buttonShown()) return time.scheduler.monotonicMs();
      tick(1);
    }
    return -1;
  }
  RecordingBtnListner listener;
  QPointer<Guide1View> page;
};

TEST_F(WelcomePage, WithoutTheSplashStepTheButtonComesAtThe81stTick) {
  ASSERT_NE(page->avPlayer(), nullptr);
  // The page counts in steps of 0.1 s. At 6000 ms the show event is still due and comes with the
  // next step; the button behaves the same way at 8000 and 8100 ms.
  tick(6000);
  EXPECT_TRUE(events.named("welcome", "show").empty());
  tick(100);
  EXPECT_EQ(events.named("welcome", "show").size(), 1u);
  tick(1900);
  EXPECT_FALSE(buttonShown());
  tick(100);
  EXPECT_TRUE(buttonShown());
  const auto shown = events.named("welcome", "button_show");
  ASSERT_EQ(shown.size(), 1u);
  // The sum of 81 additions of 0.1 in a double, which is not exactly 8.1. After 80 additions the
  // sum is still slightly under 8, which fits the button coming one step later.
  EXPECT_EQ(shown[0].params.value("duration").toString(), "8.099999999999987");
  const auto reached = events.named("guide1view", "reach_min_time");
  ASSERT_EQ(reached.size(), 1u);
  EXPECT_EQ(reached[0].params.value("first_splash"), QVariant(false));
  EXPECT_EQ(reached[0].params.value("isRequestAdComplete"), QVariant(false));
  // The timer must end with the button, or later steps would go on counting.
  EXPECT_FALSE(page->mTimer->isValid());
}

TEST_F(WelcomePage, WithTheSplashStepAReadyAdComesFirstAndTheButtonASecondLater) {
  // With a ready ad the button comes 1000 ms after the 8100 ms step. Without one it waits for the
  // splash timeout, so 12000 gives 12100, and 8000 adds no wait at all.
  struct Case {
    double splashTimeout;
    bool adReady;
    qint64 buttonMs;  // from the start of the page
    bool loadingPlayed;
  } cases[] = {
      {8000, true, 9100, false},
      {8000, false, 8100, false},
      {12000, false, 12100, true},  // the loading animation over the 4 seconds left
  };
  for (const Case& c : cases) {
    // SetUp overwrites the page pointer, so the old page has to go first or its timer would keep
    // running beside the new one.
    delete page;
    SetUp();
    AppConfigMgr::shared().mConfigBean.first_splash = true;
    AppConfigMgr::shared().mConfigBean.splash_timeout = c.splashTimeout;
    const qint64 start = time.scheduler.monotonicMs();
    if (c.adReady) readyAd();
    // Stops 1 ms before the 81st step, whatever readyAd used up: after its 300 ms this advances
    // 7799, which makes 8099 since the start.
    tick(8100 - (time.scheduler.monotonicMs() - start) - 1);
    const qint64 at = buttonAt(6000) - start;
    EXPECT_EQ(at, c.buttonMs) << c.splashTimeout << c.adReady;
    // Compares two truth values: the splash ad shows exactly in the row that made one ready.
    EXPECT_EQ(AdNetwork::shared().showingAdUnit() == "unit-splash", c.adReady);
    platform::FakeVectorAnimationPlayer* loading = animations.last("guide_loading");
    ASSERT_NE(loading, nullptr);
    EXPECT_EQ(loading->calls().contains("play 0 1"), c.loadingPlayed) << loading->calls().join(",").toStdString();
    EXPECT_TRUE(page->originGuideView->loadingAnimationView()->isHidden());
    // The first row leaves its ad showing, and the rows after it expect none.
    AdNetwork::shared().closeShowingAd();
    drainEvents();
  }
}

TEST_F(WelcomePage, PausedTicksAreNotCountedAndTheLoadingEndsOnce) {
  page->isPause = true;
  tick(3000);
  EXPECT_EQ(page->timerTime, 0);
  page->isPause = false;
  tick(1000);
  // Ten additions of 0.1 do not give exactly 1.0 in a double, hence the tolerance.
  EXPECT_NEAR(page->timerTime, 1.0, 1e-9);

  AppConfigMgr::shared().mConfigBean.first_splash = true;
  // Runs the loading over 2 seconds, so the 2000 ms below bring it to its end.
  page->animateProgress(2);
  tick(2000);
  ASSERT_GE(page->originGuideView->loadingAnimationView()->player()->currentProgress(), 1);
  const size_t before = events.named("guide1view", "animate_progress").size();
  // The loading has reached its end, so another call must do nothing. The missing log entry shows
  // this, and the count is compared with the one just before because the first call may have
  // logged too.
  page->animateProgress(3);
  EXPECT_EQ(events.named("guide1view", "animate_progress").size(), before);
}

TEST_F(WelcomePage, TheOverlayFadesInAtTheEndOfTheWelcomeClip) {
  EXPECT_EQ(platform::viewAlpha(page->originGuideView), 0);
  fake(page->avPlayer())->finishPlaying();
  tick(500);
  EXPECT_EQ(platform::viewAlpha(page->originGuideView), 1);
  EXPECT_TRUE(page->originGuideView->avPlayer()->isPlaying());
  // Either outcome will do, the layer freed or only hidden, as long as the welcome clip no longer
  // covers the overlay.
  EXPECT_TRUE(page->mPlayerLayer.isNull() || page->mPlayerLayer->isHidden());
}

// ---- overlay ------------------------------------------------------------------------

class Overlay : public GuideTest {
 protected:
  void SetUp() override {
    GuideTest::SetUp();
    auto* root = new platform::ViewController;
    window->setRootViewController(root);
    window->makeKeyAndVisible();
    overlay = new FaceSwapGuideUIView(root->view());
    overlay->setGeometry(0, 0, 390, 844);
    overlay->show();
    // Stands in for the handler a welcome page would set, so the test sees the type of each
    // continue and nothing else happens.
    overlay->continueHandler = [this](const QString& type) { calls << type; };
  }
  QStringList calls;
  QPointer<FaceSwapGuideUIView> overlay;
};

TEST_F(Overlay, TheFirstEndOfItsClipContinuesByItselfFiveSecondsLater) {
  auto* player = fake(overlay->avPlayer());
  EXPECT_EQ(player->volume(), 0.0f);
  player->play();
  player->finishPlaying();
  EXPECT_TRUE(player->isPlaying());  // round again
  tick(4999);
  EXPECT_TRUE(calls.isEmpty());
  // This end comes at 4999 ms. If it started the count again, "auto" would arrive 5 seconds later
  // and not with the next millisecond.
  player->finishPlaying();  // a second end starts no second count
  tick(1);
  EXPECT_EQ(calls, QStringList{"auto"});
  overlay->button()->show();
  // The overlay has already continued by itself, so a late tap must not add a "manual" after the
  // "auto".
  overlay->button()->click();
  tick(10000);
  EXPECT_EQ(calls, QStringList{"auto"});
}

TEST_F(Overlay, ATapBeforeTheEndContinuesByHandAndStopsTheCount) {
  overlay->button()->show();
  overlay->button()->click();
  // The clip ends after the tap. Without the stop, its count would add an "auto" 5 seconds later,
  // well within the 10 seconds waited.
  fake(overlay->avPlayer())->finishPlaying();
  tick(10000);
  EXPECT_EQ(calls, QStringList{"manual"});
}

TEST_F(Overlay, TheTwoLinksOfTheTermsTextOpenTheirPages) {
  // Puts a recording fake in place of the shared web pages for this test, so the clicks are noted
  // as "open" and the address.
  ScopedShared<platform::WebPages, platform::FakeWebPages> pages;
  QLabel* label = overlay->termsLabel();
  // The character positions below come from the laid-out label, so it must have a size first.
  ASSERT_GT(label->height(), 0);
  // The end of a range is one past its last character, which is why privacyEnd - 1 below is still
  // inside the link.
  const auto [termsStart, termsEnd] = overlay->termsLinkRange();
  const auto [privacyStart, privacyEnd] = overlay->privacyLinkRange();
  struct Case {
    qsizetype index;
    QString opened;
  } cases[] = {{termsStart + 1, API(API::service).rawValue()},
               {privacyEnd - 1, API(API::privacy).rawValue()},
               {1, {}},  // the plain text before the links
               {privacyStart - 2, {}}};
  for (const Case& c : cases) {
    pages.fake.clearCalls();
    const QRectF at = platform::characterRect(label, c.index);
    ASSERT_FALSE(at.isEmpty()) << c.index;
    // Maps the point back to its character before clicking, so a wrong page means a wrong link and
    // not a click that missed.
    ASSERT_EQ(platform::characterIndexAt(label, at.center()), c.index);
    QTest::mouseClick(label, Qt::LeftButton, {}, at.center().toPoint());
    const QStringList expected = c.opened.isEmpty() ? QStringList{} : QStringList{"open " + c.opened};
    EXPECT_EQ(pages.fake.calls(), expected) << c.index;
  }
}

// ---- carousel -----------------------------------------------------------------------

class Carousel : public GuideTest {
 protected:
  void SetUp() override {
    GuideTest::SetUp();
    view = new Guide2View(window.get());
    view->setGeometry(0, 0, 390, 844);
    view->mListener = &listener;
    window->makeKeyAndVisible();
    view->show();
    // Set before the reload so that the pages are built with playing allowed; endClip requires the
    // page it ends to be playing.
    view->startToPlay = true;
    view->mCollectionView()->reloadData();
    view->mCollectionView()->layoutIfNeeded();
    tick(0);
  }
  Guide2ItemCell* pageAt(int row) {
    // Gives null when the row has no cell at the moment, so callers check the result before using
    // it.
    return qobject_cast<Guide2ItemCell*>(view->mCollectionView()->cellForItem({0, row}));
  }
  // The clip of the page at `row` plays to its end; the scroll to the next page runs.
  void endClip(int row) {
    Guide2ItemCell* cell = pageAt(row);
    ASSERT_NE(cell, nullptr) << row;
    EXPECT_TRUE(cell->avPlayer()->isPlaying()) << row;
    fake(cell->avPlayer())->finishPlaying();
    // Time for the scroll to finish. This second also counts towards the carousel's automatic end.
    tick(1000);
  }
  RecordingBtnListner listener;
  QPointer<Guide2View> view;
};

// Rows go on past the three pages: after the third clip realRow is 3, which shows page 0 again
// with the first dot. Only that third end starts the count.
TEST_F(Carousel, UntouchedItCyclesThroughThePagesAndEndsFiveSecondsAfterTheThird) {
  EXPECT_EQ(view->realRow, 0);
  EXPECT_EQ(view->pageContor()->currentPage(), 0);
  endClip(0);
  EXPECT_EQ(view->realRow, 1);
  EXPECT_EQ(view->pageContor()->currentPage(), 1);
  EXPECT_FALSE(view->countTimer);
  endClip(1);
  EXPECT_EQ(view->realRow, 2);
  EXPECT_FALSE(view->countTimer);
  endClip(2);
  EXPECT_EQ(view->realRow, 3);
  EXPECT_EQ(view->curIndex, 0);
  EXPECT_EQ(view->pageContor()->currentPage(), 0);
  ASSERT_TRUE(view->countTimer);
  EXPECT_EQ(pageAt(3)->page(), 0);
  tick(3999);  // 5 s after the third clip's end, which was 1 s ago
  EXPECT_TRUE(listener.calls.isEmpty());
  tick(1);
  EXPECT_EQ(listener.calls, QStringList{"auto:end"});
  // The end is reported once, even if the carousel stays on screen.
  tick(20000);
  EXPECT_EQ(listener.calls, QStringList{"auto:end"});
}

TEST_F(Carousel, TheButtonEndsTheGuideByHand) {
  view->button()->click();
  tick(10000);
  EXPECT_EQ(listener.calls, QStringList{"manual:end"});
}

// The title keeps its own spelling: the key "SWAP FACES" colours "Swap faces". A case with three
// runs expects the middle one coloured, and a case with one run expects no colour.
TEST_F(Carousel, TheTitlesKeyPhraseIsColouredWhateverItsCase) {
  struct Case {
    QString title, key;
    QStringList runs;  // the coloured run, if any, and its neighbours
  } cases[] = {{"Swap faces now", "SWAP FACES", {"", "Swap faces", " now"}},
               {"Meet your future baby", "future baby", {"Meet your ", "future baby", ""}},
               {"No phrase here", "missing", {"No phrase here"}}};
  for (const Case& c : cases) {
    const platform::AttributedString text = Guide2ItemCell::highlightedTitle(c.title, c.key);
    EXPECT_EQ(text.string(), c.title);
    QStringList coloured;
    for (const auto& run : text.runs())
      if (run.attributes.color == Theme::themeGreen()) coloured << run.text;
    // An empty neighbour is still listed in the table, so a phrase at either edge of the title
    // also has three runs.
    EXPECT_EQ(coloured, c.runs.size() == 3 ? QStringList{c.runs[1]} : QStringList{}) << c.title.toStdString();
  }
}

TEST_F(Carousel, ASwipeIsLoggedAndTheAdvanceGoesOn) {
  QWidget* cv = view->mCollectionView();
  QTest::mousePress(cv, Qt::LeftButton, {}, QPoint(300, 400));
  // Twenty moves of 10 points, 8 ms apart, drag 200 points to the left, a little over half of the
  // 390 point page.
  for (int x = 290; x >= 100; x -= 10) {
    QTest::mouseMove(cv, QPoint(x, 400));
    tick(8);
  }
  QTest::mouseRelease(cv, Qt::LeftButton, {}, QPoint(100, 400));
  tick(2000);
  EXPECT_EQ(events.named("guide", "slide").size(), 1u);
  EXPECT_EQ(view->realRow, 1);
  // After the swipe, the page it landed on must be playing, and its end must still move the
  // carousel on.
  endClip(1);
  EXPECT_EQ(view->realRow, 2);
}

// ---- the controller ---------------------------------------------------------------

class GuideController : public GuideTest {
 protected:
  // Called by each test and not from SetUp, so that a test can first set the state the controller
  // finds when it loads.
  void launch() {
    guide = new GuidePageVC();
    window->setRootViewController(new ZTNavgationViewController(guide));
    window->makeKeyAndVisible();
    drainMainQueue();
  }
  void pathUpdate(bool satisfied) {
    path.setSatisfied(satisfied);
    // The listener is drained before the main queue, so an update it passes on to that queue has
    // been handled when this returns.
    guide->netWorkListener->drainForTesting();
    drainMainQueue();
  }
  QPointer<GuidePageVC> guide;
};

TEST_F(GuideController, EveryOfflineUpdateShowsTheNoticeUntilTheCarousel) {
  launch();
  EXPECT_EQ(platform::viewAlpha(guide->netWorkView), 0);
  // The second round proves that the notice is not shown just once. In each round it is full at
  // 500 ms, still full at 2500 and gone at 3000.
  for (int round = 0; round < 2; ++round) {
    pathUpdate(false);
    tick(500);
    EXPECT_EQ(platform::viewAlpha(guide->netWorkView), 1) << round;
    tick(2000);
    EXPECT_EQ(platform::viewAlpha(guide->netWorkView), 1) << round;
    tick(500);
    EXPECT_EQ(platform::viewAlpha(guide->netWorkView), 0) << round;
    pathUpdate(true);
  }
  // The step from the welcome page to the carousel; from here on an offline update must show
  // nothing.
  guide->onBtnClick("manual", false);
  pathUpdate(false);
  tick(3000);
  EXPECT_EQ(platform::viewAlpha(guide->netWorkView), 0);
}

// The box reaches below the notice's 100 points and the English text is wider than the box:
// neither may be cut.
TEST_F(GuideController, TheOfflineNoticeShowsItsWholeBoxAndText) {
  launch();
  NetWorkView* notice = guide->netWorkView;
  EXPECT_TRUE(notice->rect().contains(notice->box()->geometry()));
  QLabel* text = notice->tvText();
  ASSERT_FALSE(text->text().isEmpty());
  EXPECT_EQ(text->width(), notice->box()->width() - 20);
  // The height the wrapped text needs at this width must fit in the label, or its last line would
  // be cut.
  EXPECT_LE(text->heightForWidth(text->width()), text->height());
  EXPECT_TRUE(notice->box()->rect().contains(text->geometry()));
  // A text that fits on one line keeps the 20 points under it.
  text->setText("Offline");
  // Growing the notice by one point makes it lay out again with the new text.
  notice->resize(notice->size() + QSize(0, 1));
  EXPECT_EQ(text->geometry(), QRect(10, 0, notice->box()->width() - 20, 36));
}

// A picture of the welcome page with the no-network notice fully shown, for a person to look
// at (this machine's path never goes offline in the running application). Written only when
// PELLORA_SHOT_DIR names a folder.
TEST_F(GuideController, ShotOfTheOfflineNotice) {
  if (qEnvironmentVariableIsEmpty("PELLORA_SHOT_DIR")) GTEST_SKIP() << "PELLORA_SHOT_DIR not set";
  launch();
  pathUpdate(false);
  // Falls within the stretch, from 500 to 2500 ms, in which the notice is fully shown.
  tick(1000);
  ASSERT_EQ(platform::viewAlpha(guide->netWorkView), 1);
  const QDir dir(qEnvironmentVariable("PELLORA_SHOT_DIR"));
  EXPECT_TRUE(guide->view()->grab().save(dir.filePath("guide-offline-notice.png")));
}

TEST_F(GuideController, InactiveAtLoadTheWelcomePageWaitsForTheApplication) {
  // Must come before launch, since the page takes its paused state from the application's state at
  // load.
  AppStatusMgr::shared().becomeNoActive();
  launch();
  Guide1View* page = guide->contentView1;
  EXPECT_TRUE(page->isPause);
  EXPECT_TRUE(page->mTimer->isSuspended());
  EXPECT_FALSE(page->avPlayer()->isPlaying());
  tick(10000);
  EXPECT_EQ(page->timerTime, 0);
  AppStatusMgr::shared().becomeActive();
  EXPECT_FALSE(page->isPause);
  EXPECT_TRUE(page->avPlayer()->isPlaying());
  // No time passes here, so this 0.1 is the step the timer makes on resuming; the next one needs a
  // full 100 ms.
  tick(0);
  EXPECT_NEAR(page->timerTime, 0.1, 1e-9);  // one tick at once
  tick(100);
  EXPECT_NEAR(page->timerTime, 0.2, 1e-9);
}

TEST_F(GuideController, TheWelcomeContinueShowsTheCarouselAndItsEndOpensTheMainScreen) {
  // Removes a value left by an earlier run, so that finding it later proves this guide stored it.
  platform::UserDefaults::standard().remove("hasShowGuide");
  launch();
  for (Guide2ItemCell* cell : guide->contentView2->findChildren<Guide2ItemCell*>())
    EXPECT_FALSE(cell->avPlayer()->isPlaying());  // hidden, the carousel plays nothing
  EXPECT_TRUE(guide->contentView2->bgImage()->image().isNull());  // nor draws its picture yet
  guide->contentView1->originGuideView->onContinue();
  tick(0);
  EXPECT_TRUE(guide->contentView1->isHidden());
  EXPECT_FALSE(guide->contentView2->isHidden());
  EXPECT_FALSE(guide->contentView2->bgImage()->image().isNull());
  EXPECT_TRUE(guide->contentView2->startToPlay);
  // The carousel needs no network notice, so the path listener ends with the welcome page.
  EXPECT_TRUE(guide->netWorkListener->isCancelled());
  const auto click = events.named("welcome", "button_click");
  ASSERT_EQ(click.size(), 1u);
  EXPECT_EQ(click[0].params.value("type").toString(), "manual");
  EXPECT_EQ(events.named("guide", "show").size(), 1u);
  guide->contentView2->mCollectionView()->layoutIfNeeded();
  tick(0);
  auto* first = qobject_cast<Guide2ItemCell*>(guide->contentView2->mCollectionView()->cellForItem({0, 0}));
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(first->avPlayer()->isPlaying());

  // The main screen finds the guide already stored when it loads.
  bool storedBeforeMain = false;
  // Reads the flag at the moment the main screen logs its launch. A check after the clicks would
  // find it stored but could not tell which came first.
  UtilsLog::setSinkForTesting([&](const QString& a, const QString& b, const QVariantMap& p) {
    if (a == "alive" && b == "launch" && p.value("name") == "IndexViewController")
      storedBeforeMain = platform::UserDefaults::standard().boolForKey("hasShowGuide");
  });
  guide->contentView2->button()->click();
  // A second click in the same turn must not upset the change to the main screen.
  guide->contentView2->button()->click();
  drainMainQueue();
  auto* nav = dynamic_cast<ZTNavgationViewController*>(window->rootViewController());
  ASSERT_NE(nav, nullptr);
  // value(0) gives null for an empty stack, so the test fails here and does not crash.
  EXPECT_NE(dynamic_cast<IndexViewController*>(nav->viewControllers().value(0)), nullptr);
  EXPECT_TRUE(storedBeforeMain);
}

}  // namespace

TEST_F(Carousel, APageTextsSitAboveTheDotsAndTheButton) {
  // The subtitle ends 230 points above the page's bottom, the title 20 above the subtitle; the
  // dots end 40 above the button, which ends 67 above the bottom.
  Guide2ItemCell* page = pageAt(0);
  ASSERT_NE(page, nullptr);
  const QRect cell(page->mapTo(view, QPoint(0, 0)), page->size());
  EXPECT_EQ(cell, QRect(0, 0, 390, 844));
  const QRect subtitle(page->subtitleLabel()->mapTo(view, QPoint(0, 0)), page->subtitleLabel()->size());
  const QRect title(page->titleLabel()->mapTo(view, QPoint(0, 0)), page->titleLabel()->size());
  // QRect's bottom() is the last row inside the rectangle, so 1 is added to get the edge. The
  // subtitle ends at 614 and the title 20 points above the subtitle's top.
  EXPECT_EQ(subtitle.bottom() + 1, 844 - 230);
  EXPECT_EQ(title.bottom() + 1, subtitle.top() - 20);
  // The button starts at 844 - 67 - 65 = 712 with 20 points free on each side, so the dots below
  // end at 672, under the subtitle's 614.
  EXPECT_EQ(view->button()->geometry(), QRect(20, 844 - 67 - 65, 350, 65));
  EXPECT_EQ(view->pageContor()->geometry().bottom() + 1, view->button()->geometry().top() - 40);
  EXPECT_LT(subtitle.bottom(), view->pageContor()->geometry().top());
  // Shown, the carousel has its background picture, over the whole view.
  EXPECT_FALSE(view->bgImage()->image().isNull());
  EXPECT_EQ(view->bgImage()->geometry(), QRect(0, 0, 390, 844));
}
