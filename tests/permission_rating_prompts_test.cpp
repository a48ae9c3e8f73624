// The access alerts that send the user to the settings page, the deferred photo-access
// request, and the rating prompt with what it logs, stores and asks of the store.
#include <gtest/gtest.h>

#include <QPointer>
#include <QTemporaryDir>
#include <QThread>

#include <atomic>
#include <mutex>
#include <optional>

#include "Common/Utils/UtilsAuth.h"
#include "Common/Utils/UtilsScore.h"
#include "Core/Localized.h"
#include "Core/UtilsLog.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/Scheduler.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/media/MediaAuthorization.h"
#include "platform/services/StoreReview.h"
#include "platform/services/URLOpener.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/SettingsPage.h"
#include "support/DrainEvents.h"
#include "support/RootWindowTest.h"
#include "support/ScopedShared.h"

using namespace platform;

namespace {

// Every event logged while it lives, from any thread.
class EventSink {
 public:
  // The sink captures this, so the object must stay where it was built while it is installed. The
  // destructor installs an empty handler and does not put back an earlier sink, so two of these
  // should not overlap.
  EventSink() {
    UtilsLog::setSinkForTesting([this](const QString& k1, const QString& k2, const QVariantMap&) {
      std::lock_guard lock(mutex_);
      events_ << k1 + "/" + k2;
    });
  }
  ~EventSink() { UtilsLog::setSinkForTesting({}); }
  // Returns a copy made under the same lock the sink writes under, so a test can compare the list
  // while a worker is still logging.
  QStringList events() const {
    std::lock_guard lock(mutex_);
    return events_;
  }

 private:
  mutable std::mutex mutex_;
  QStringList events_;
};

// Null covers two cases: nothing is presented, or what is presented is not an alert.
AlertController* presentedAlert(ViewController* vc) {
  return qobject_cast<AlertController*>(vc->presentedViewController());
}

class AccessAlertTest : public RootWindowTest {
 protected:
  QTemporaryDir dir;
};

TEST_F(AccessAlertTest, PhotoAndCameraAlertsOfferCancelThenSettingsWhichOpensTheSettingsPage) {
  struct Case {
    const char* name;
    void (*show)(ViewController*);
    QString titleKey, messageKey;
    // Whether the alert is up when the show call returns. The photo alert waits for a turn of the
    // main queue, while the camera alert is presented within the call.
    bool shownAtOnce;
  };
  const Case cases[] = {
      {"photo", UtilsAuth::showPhotoAuthAlert, "photo_auth_alert_title", "photo_auth_alert_msg", false},
      {"camera", UtilsAuth::showCameraAuthAlert, "camera_auth_alert_title", "camera_auth_alert_msg", true},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.name);
    // The texts are the application's own, not the keys.
    EXPECT_NE(localized(tc.titleKey), tc.titleKey);
    EXPECT_NE(localized(tc.messageKey), tc.messageKey);

    tc.show(root);
    // Checked before the main queue is drained, which is the one moment the two functions differ.
    // After the drain both cases run through the same expectations.
    EXPECT_EQ(presentedAlert(root) != nullptr, tc.shownAtOnce);
    drainMainQueue();
    AlertController* alert = presentedAlert(root);
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->title(), localized(tc.titleKey));
    EXPECT_EQ(alert->message(), localized(tc.messageKey));
    // An assertion and not an expectation, because the lines below index both actions.
    ASSERT_EQ(alert->actions().size(), 2);
    EXPECT_EQ(alert->actions()[0].title, localized("cancel"));
    EXPECT_EQ(alert->actions()[0].style, AlertActionStyle::Cancel);
    EXPECT_FALSE(alert->actions()[0].handler);
    EXPECT_EQ(alert->actions()[1].title, localized("go_to_settings"));
    EXPECT_EQ(alert->actions()[1].style, AlertActionStyle::Default);

    // The opener is shared and keeps its calls, so without this the second case would also find
    // the first one's call in the list.
    URLOpener::shared().clearCalls();
    ASSERT_TRUE(alert->pressAction(1));
    ASSERT_TRUE(processEventsUntil([&] { return SettingsPage::current() != nullptr; }));
    EXPECT_EQ(URLOpener::shared().calls(), QStringList({"open app-settings:"}));
    SettingsPage::current()->close();
    // The next case presents on the same root and expects a known state there, so this alert has
    // to be gone before the loop goes on.
    ASSERT_TRUE(processEventsUntil([&] { return root->presentedViewController() == nullptr; }));
    drainEvents();
  }
}

TEST_F(AccessAlertTest, ThePhotoAlertOfAScreenGoneBeforeTheMainQueueTurnsIsNotShown) {
  auto* screen = new ViewController;
  root->present(screen, false);
  UtilsAuth::showPhotoAuthAlert(screen);
  // The order is the point: the alert has been asked for, its screen is then dismissed, and the
  // main queue is drained last. The alert must not fall back to the root either, hence the check
  // on root.
  root->dismiss(false);
  drainEvents();
  drainMainQueue();
  EXPECT_EQ(root->presentedViewController(), nullptr);
}

TEST_F(AccessAlertTest, TheDeferredPhotoRequestStartsAfterATenthOfASecondAndAnswersOffTheMainThread) {
  // Under virtual time the delay passes only through advance, so its edge can be hit exactly: no
  // prompt after 99 ms, one prompt after 1 ms more.
  ScopedVirtualTime time;
  ScopedShared<MediaAuthorization, MediaAuthorization> auth(dir.filePath("privacy.json"));
  auth.fake.setScriptedAnswerForTesting(true);
  std::atomic<int> answers{0};
  // Starts as true, the value the test rejects, so the later check passes only if the callback
  // really ran and stored false.
  std::atomic<bool> onMain{true};
  std::optional<AuthorizationStatus> status;
  std::mutex mutex;
  UtilsAuth::requestPhotoAccessDeferred([&](AuthorizationStatus s) {
    std::lock_guard lock(mutex);
    onMain = QThread::currentThread() == qApp->thread();
    status = s;
    // Counted last, once status is written. The waiting thread watches this number and then takes
    // the mutex, so it reads a finished status and not one half set.
    ++answers;
  });
  drainMainQueue();
  time.scheduler.advance(99);
  EXPECT_EQ(auth.fake.promptCount(), 0);
  time.scheduler.advance(1);
  EXPECT_EQ(auth.fake.promptCount(), 1);
  ASSERT_TRUE(processEventsUntil([&] { return answers > 0; }));
  // Held until the end of the test. The second callback below therefore must not lock this mutex,
  // or it would block a worker while the test waits for it.
  std::lock_guard lock(mutex);
  EXPECT_EQ(status, AuthorizationStatus::Authorized);
  EXPECT_FALSE(onMain);
  EXPECT_EQ(answers, 1);

  // Decided already: answered at once, still on a worker, with no prompt.
  std::atomic<bool> again{false};
  UtilsAuth::requestPhotoAccess([&](AuthorizationStatus s) {
    EXPECT_EQ(s, AuthorizationStatus::Authorized);
    EXPECT_NE(QThread::currentThread(), qApp->thread());
    again = true;
  });
  ASSERT_TRUE(processEventsUntil([&] { return again.load(); }));
  // Still the one prompt of the deferred request: a status that is already decided is reported
  // without asking again.
  EXPECT_EQ(auth.fake.promptCount(), 1);
}

// ---- the rating prompt ----------------------------------------------------------------------

class RatePromptTest : public RootWindowTest {
 protected:
  void SetUp() override {
    RootWindowTest::SetUp();
    // The fixture, and with it the folder, is new for each test, so the defaults start without the
    // flag. The review object is shared between tests and has to be cleared by hand.
    UserDefaults::resetStandardForTesting(dir.filePath("defaults.plist"));
    StoreReview::shared().clearCalls();
  }
  void TearDown() override {
    RootWindowTest::TearDown();
    // Puts the standard defaults back on their usual store after the window is gone. The folder is
    // a member and still exists at this point.
    UserDefaults::resetStandardForTesting();
  }
  bool hasShown() { return UserDefaults::standard().boolForKey(kHasShowScoreDialog); }
  QTemporaryDir dir;
};

TEST_F(RatePromptTest, AnswersLogTheirChoiceAndOnlyYesWithTheStandardFollowUpRemembersAndAsksForAReview) {
  struct Case {
    const char* name;
    // Indexes into the alert's actions, pressed in this order: 0 is "no" and 1 is "yes".
    QList<int> presses;
    QStringList events;
    bool remembered;
    int reviews;
  };
  const Case cases[] = {
      {"no", {0}, {"rate/show", "rate_dislike/click"}, false, 0},
      {"yes", {1}, {"rate/show", "rate_like/click"}, true, 1},
      {"yes twice", {1, 1}, {"rate/show", "rate_like/click"}, true, 1},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.name);
    // Cases share one defaults store. Without this, "yes twice" would begin with the flag that
    // "yes" left behind and could pass without setting it.
    UserDefaults::standard().remove(kHasShowScoreDialog);
    StoreReview::shared().clearCalls();
    // Made inside the loop so that each case starts with an empty list.
    EventSink sink;
    UtilsScore::showRateAlert(UtilsScore::markShownAndRequestReview);
    AlertController* alert = presentedAlert(root);
    ASSERT_NE(alert, nullptr) << "shown at once on the main thread";
    EXPECT_EQ(alert->title(), localized("score_alert_title"));
    EXPECT_TRUE(alert->message().isEmpty());
    ASSERT_EQ(alert->actions().size(), 2);
    EXPECT_EQ(alert->actions()[0].title, localized("score_alert_no"));
    EXPECT_EQ(alert->actions()[1].title, localized("score_alert_yes"));
    EXPECT_EQ(alert->actions()[0].style, AlertActionStyle::Default);
    EXPECT_EQ(alert->actions()[1].style, AlertActionStyle::Default);
    EXPECT_EQ(sink.events(), QStringList({"rate/show"}));

    // The presses follow each other with no events run between them, so the second "yes" comes
    // before the alert's closing has been processed. Its return value is left unchecked; what
    // counts is that it adds no event and no second review request.
    for (int index : tc.presses) alert->pressAction(index);
    ASSERT_TRUE(processEventsUntil([&] { return root->presentedViewController() == nullptr; }));
    drainEvents();
    EXPECT_EQ(sink.events(), tc.events);
    EXPECT_EQ(hasShown(), tc.remembered);
    EXPECT_EQ(StoreReview::shared().requestCount(), tc.reviews);
  }
  // The answer reached the file, not only memory.
  UserDefaults reread(UserDefaults::standard().filePath());
  // The last case is a remembered "yes", so a second object reading the same file must find the
  // flag set.
  EXPECT_TRUE(reread.boolForKey(kHasShowScoreDialog));
}

TEST_F(RatePromptTest, FromAWorkerThreadItIsShownAndLoggedOnTheMainThread) {
  EventSink sink;
  std::atomic<bool> called{false};
  Dispatch::global([&] {
    UtilsScore::showRateAlert();
    called = true;
  });
  // The worker's block refers to locals of this test, so the test first waits until it has
  // finished with them. The alert is awaited separately, as it may appear only after the worker's
  // call has returned.
  ASSERT_TRUE(processEventsUntil([&] { return called.load(); }));
  ASSERT_TRUE(processEventsUntil([&] { return presentedAlert(root) != nullptr; }));
  EXPECT_EQ(sink.events(), QStringList({"rate/show"}));
  // A "yes" without a follow-up logs and does nothing more.
  presentedAlert(root)->pressAction(1);
  ASSERT_TRUE(processEventsUntil([&] { return root->presentedViewController() == nullptr; }));
  EXPECT_EQ(sink.events(), QStringList({"rate/show", "rate_like/click"}));
  EXPECT_FALSE(hasShown());
  EXPECT_EQ(StoreReview::shared().requestCount(), 0);
}

TEST_F(RatePromptTest, WithoutARootScreenNothingIsShownOrLogged) {
  // With no root there is no screen to present on. The follow-up is passed all the same, to show
  // that it is not run on its own.
  window->setRootViewController(nullptr);
  EventSink sink;
  UtilsScore::showRateAlert(UtilsScore::markShownAndRequestReview);
  drainEvents();
  EXPECT_TRUE(sink.events().isEmpty());
  EXPECT_FALSE(hasShown());
  EXPECT_EQ(StoreReview::shared().requestCount(), 0);
}

TEST_F(RatePromptTest, ItGoesOnTheTopScreenOfTheCurrentWindow) {
  auto* sheet = new ViewController;
  // The root now presents the sheet, so an alert can only be found by asking the sheet what it
  // presents.
  root->present(sheet, false);
  UtilsScore::showRateAlert();
  EXPECT_NE(presentedAlert(sheet), nullptr);
}

}  // namespace
