// Alerts, the platform's access prompts and their remembered answers, the settings page
// behind the settings address, and toasts.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "platform/foundation/Folders.h"
#include "platform/foundation/Scheduler.h"
#include "platform/media/Camera.h"
#include "platform/media/MediaAuthorization.h"
#include "platform/media/PhotoLibrary.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/SettingsPage.h"
#include "platform/ui/SystemPrompt.h"
#include "platform/ui/Toast.h"
#include "platform/services/URLOpener.h"
#include "platform/ui/Window.h"
#include "support/DrainEvents.h"
#include "support/RootWindowTest.h"
#include "support/ScopedShared.h"

using namespace platform;

namespace {

using AlertTest = RootWindowTest;

TEST_F(AlertTest, FadesInOverTheScreenAndRunsThePressedHandlerOnceAfterItIsGone) {
  int yes = 0, no = 0;
  bool goneWhenHandled = false;
  auto* alert = new AlertController("Title", "Message");
  // Becomes null when the alert is deleted. The test never deletes it, so the check at the end
  // shows that presenting the alert also takes care of its deletion.
  QPointer<AlertController> guard(alert);
  alert->addAction({"No", AlertActionStyle::Cancel, [&] { ++no; }});
  alert->addAction({"Yes", AlertActionStyle::Default, [&] {
                      ++yes;
                      // Notes from inside the handler whether root was already free, which a
                      // handler needs if it wants to present the next screen.
                      goneWhenHandled = root->presentedViewController() == nullptr;
                    }});
  root->present(alert, true);
  ASSERT_EQ(root->presentedViewController(), alert);
  // It fades where it stands; it does not slide up, and the screen beneath stays shown.
  EXPECT_EQ(alert->view()->geometry(), window->rect());
  auto* effect = qobject_cast<QGraphicsOpacityEffect*>(alert->view()->graphicsEffect());
  ASSERT_NE(effect, nullptr);
  // Read before the event loop has run since present(), so the fade is still near its start.
  EXPECT_LT(effect->opacity(), 0.5);
  ASSERT_TRUE(processEventsUntil([&] { return alert->isAppeared(); }));
  EXPECT_TRUE(root->view()->isVisible());

  // Buttons are numbered in the order the actions were added: 0 is "No" and 1 is "Yes".
  QTest::mouseClick(alert->actionButton(1), Qt::LeftButton);
  EXPECT_TRUE(alert->isAnswered());
  EXPECT_FALSE(alert->pressAction(1));  // a second tap
  EXPECT_FALSE(alert->pressAction(0));
  EXPECT_EQ(yes, 0) << "the handler waits until the alert is gone";
  ASSERT_TRUE(processEventsUntil([&] { return yes > 0; }));
  // Gives a second run of the handler and the deferred deletion of the alert the chance to happen
  // before both are checked.
  drainEvents();
  EXPECT_EQ(yes, 1);
  EXPECT_EQ(no, 0);
  EXPECT_TRUE(goneWhenHandled);
  EXPECT_TRUE(guard.isNull());
}

TEST_F(AlertTest, ShowsItsTextsPlainAndPutsCancelLeftOfTwoButtons) {
  // The markup in the title must reach the screen as typed. With rich text, a message containing
  // tags would be shown formatted.
  auto* alert = new AlertController("<b>T</b>", "");
  alert->addAction({"Go", AlertActionStyle::Default, {}});
  alert->addAction({"Stop", AlertActionStyle::Cancel, {}});
  root->present(alert, false);
  auto* view = qobject_cast<AlertView*>(alert->view());
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->title(), "<b>T</b>");
  const QList<QLabel*> labels = view->findChildren<QLabel*>();
  for (QLabel* l : labels) EXPECT_EQ(l->textFormat(), Qt::PlainText);
  // Index 1 is "Stop", added last but placed left because its style is Cancel. Placement doesn't
  // change the index, so pressAction(0) below still means "Go".
  EXPECT_LT(alert->actionButton(1)->x(), alert->actionButton(0)->x());
  EXPECT_EQ(alert->actionButton(0)->y(), alert->actionButton(1)->y());
  // An action without a handler still closes the alert.
  EXPECT_TRUE(alert->pressAction(0));
  ASSERT_TRUE(processEventsUntil([&] { return root->presentedViewController() == nullptr; }));
}

// ---- access prompts --------------------------------------------------------------------------

struct Answers {
  // Handlers run on worker threads while the test polls count() on the main thread, so both take
  // this lock.
  std::mutex mutex;
  QList<AuthorizationStatus> statuses;
  // Starts true and is only ever cleared, so one call on the main thread is enough to spoil it for
  // good.
  bool allOffMain = true;
  std::function<void(AuthorizationStatus)> handler() {
    // Captures this, so the Answers object must outlive the requests it was given to.
    return [this](AuthorizationStatus s) {
      std::lock_guard lock(mutex);
      statuses.append(s);
      if (QThread::currentThread() == qApp->thread()) allOffMain = false;
    };
  }
  int count() {
    std::lock_guard lock(mutex);
    return int(statuses.size());
  }
};

class AccessTest : public RootWindowTest {
 protected:
  // The answers are stored in a temporary directory of this test, so several MediaAuthorization
  // objects can share one file without touching the real one.
  QTemporaryDir dir;
  QString file() const { return dir.filePath("privacy.json"); }
};

TEST_F(AccessTest, ADecidedStatusIsAnsweredAtOnceOnAWorkerWithoutAPrompt) {
  // The four statuses that count as decided. NotDetermined is left out because it is the one that
  // leads to a prompt.
  for (AuthorizationStatus s : {AuthorizationStatus::Authorized, AuthorizationStatus::Denied,
                                AuthorizationStatus::Restricted, AuthorizationStatus::Limited}) {
    SCOPED_TRACE(authorizationStatusName(s).toStdString());
    MediaAuthorization auth(file());
    auth.setStatus(MediaKind::Photos, s);
    Answers answers;
    auth.request(MediaKind::Photos, answers.handler());
    ASSERT_TRUE(processEventsUntil([&] { return answers.count() == 1; }));
    EXPECT_EQ(answers.statuses.value(0), s);
    EXPECT_TRUE(answers.allOffMain);
    EXPECT_EQ(auth.promptCount(), 0);
    EXPECT_TRUE(SystemPrompt::visiblePrompts().isEmpty());
  }
}

// Two requests are made before the prompt is answered and a third after it. The counts 2 and 3
// with promptCount() staying at 1 show that waiters share one prompt and that later callers don't
// need one.
TEST_F(AccessTest, ThePromptAsksOnceRemembersTheAnswerAcrossRunsAndAnswersEveryWaiter) {
  struct Case {
    MediaKind kind;
    int button;
    AuthorizationStatus expected;
    const char* titleWord;
  };
  const Case cases[] = {{MediaKind::Photos, 1, AuthorizationStatus::Authorized, "Photos"},
                        {MediaKind::Photos, 0, AuthorizationStatus::Denied, "Photos"},
                        {MediaKind::Camera, 1, AuthorizationStatus::Authorized, "Camera"},
                        {MediaKind::Camera, 0, AuthorizationStatus::Denied, "Camera"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.titleWord + std::to_string(c.button));
    // Removes the previous case's answer. Otherwise the second Photos case would find a decided
    // status and never prompt.
    QFile::remove(file());
    MediaAuthorization auth(file());
    Answers answers;
    auth.request(c.kind, answers.handler());
    // A second request while the first prompt is up, from another thread.
    std::thread worker([&] { auth.request(c.kind, answers.handler()); });
    // Joined before the main queue runs, so both requests are waiting when the prompt appears.
    // This also requires that request() doesn't wait for the main thread, which is blocked here.
    worker.join();
    drainMainQueue();
    ASSERT_EQ(SystemPrompt::visiblePrompts().size(), 1);
    SystemPrompt* prompt = SystemPrompt::visiblePrompts().first();
    EXPECT_TRUE(prompt->title().contains(c.titleWord));
    EXPECT_EQ(prompt->view()->parentWidget(), window.get());
    EXPECT_EQ(answers.count(), 0);
    // While the prompt is up, nothing has been decided or reported.
    EXPECT_EQ(auth.status(c.kind), AuthorizationStatus::NotDetermined);

    // Button 1 allows and button 0 refuses, as the expected statuses of the cases show.
    QTest::mouseClick(prompt->view()->button(c.button), Qt::LeftButton);
    ASSERT_TRUE(processEventsUntil([&] { return answers.count() == 2; }));
    EXPECT_EQ(answers.statuses, QList<AuthorizationStatus>({c.expected, c.expected}));
    EXPECT_TRUE(answers.allOffMain);
    EXPECT_EQ(auth.promptCount(), 1);
    // A new object on the same file stands in for the next run of the program, so the answer has
    // to be on disk by now.
    EXPECT_EQ(MediaAuthorization(file()).status(c.kind), c.expected) << "kept across runs";
    // Photos and Camera are decided separately: an answer for one must leave the other
    // undetermined.
    const MediaKind other = c.kind == MediaKind::Photos ? MediaKind::Camera : MediaKind::Photos;
    EXPECT_EQ(auth.status(other), AuthorizationStatus::NotDetermined);

    // Asked again: answered at once, no prompt.
    auth.request(c.kind, answers.handler());
    ASSERT_TRUE(processEventsUntil([&] { return answers.count() == 3; }));
    EXPECT_EQ(auth.promptCount(), 1);
    // The prompt may still be fading. It has to be gone before the next round, which expects
    // exactly one visible prompt.
    ASSERT_TRUE(processEventsUntil([&] { return SystemPrompt::visiblePrompts().isEmpty(); }));
    drainEvents();
  }
}

TEST_F(AccessTest, AScriptedAnswerStandsInForThePromptAndThePlatformStoreStaysApartFromTheApp) {
  // Replaces the shared authorization, because the static functions of Camera and PhotoLibrary
  // take no authorization object.
  ScopedShared<MediaAuthorization, MediaAuthorization> auth(file());
  auth.fake.setScriptedAnswerForTesting(false);
  // Starts at -1 for "no answer yet", so that a refusal, 0, can be told from silence. Atomic,
  // since the callback may come on a worker thread.
  std::atomic<int> granted{-1};
  Camera::requestAccess([&](bool g) { granted = g ? 1 : 0; });
  ASSERT_TRUE(processEventsUntil([&] { return granted >= 0; }));
  EXPECT_EQ(granted, 0);
  EXPECT_EQ(Camera::authorizationStatus(), AuthorizationStatus::Denied);
  EXPECT_TRUE(SystemPrompt::visiblePrompts().isEmpty());

  // The scripted answer can be changed between requests. The refused camera doesn't matter for the
  // next one, as Photos is still undecided.
  auth.fake.setScriptedAnswerForTesting(true);
  Answers answers;
  PhotoLibrary::requestAuthorization(answers.handler());
  ASSERT_TRUE(processEventsUntil([&] { return answers.count() == 1; }));
  EXPECT_EQ(answers.statuses.first(), AuthorizationStatus::Authorized);
  EXPECT_EQ(PhotoLibrary::authorizationStatus(), AuthorizationStatus::Authorized);
  // The answers live with the platform, not among the application's settings.
  EXPECT_FALSE(MediaAuthorization::defaultFilePath().startsWith(Folders::settings()));
}

TEST_F(AccessTest, ThePromptStaysAboveAScreenPresentedWhileItIsUp) {
  MediaAuthorization auth(file());
  // An empty handler is allowed: the caller may have no interest in the answer.
  auth.request(MediaKind::Camera, {});
  drainMainQueue();
  ASSERT_EQ(SystemPrompt::visiblePrompts().size(), 1);
  AlertView* prompt = SystemPrompt::visiblePrompts().first()->view();
  root->present(new ViewController, false);
  drainEvents();
  const QPoint centre = window->rect().center();
  // childAt() returns the innermost widget at the point, which may be a label or button inside the
  // prompt, so the prompt's descendants are accepted too. No widget at all would fail the check.
  QWidget* top = window->childAt(centre);
  EXPECT_TRUE(top == prompt || prompt->isAncestorOf(top));
  // Answers the prompt so that it isn't left waiting when the test ends.
  SystemPrompt::visiblePrompts().first()->press(0);
}

TEST_F(AccessTest, APromptWhoseWindowClosesLeavesTheStatusUndecided) {
  MediaAuthorization auth(file());
  Answers answers;
  auth.request(MediaKind::Photos, answers.handler());
  drainMainQueue();
  ASSERT_EQ(SystemPrompt::visiblePrompts().size(), 1);
  // Destroys the window together with the open prompt, which nobody has answered.
  window.reset();
  // The waiter must still be told, or it would wait forever. It gets NotDetermined, and no refusal
  // is stored that the user never gave.
  ASSERT_TRUE(processEventsUntil([&] { return answers.count() == 1; }));
  EXPECT_EQ(answers.statuses.first(), AuthorizationStatus::NotDetermined);
  EXPECT_EQ(auth.status(MediaKind::Photos), AuthorizationStatus::NotDetermined);
  // The next request prompts again.
  auth.setScriptedAnswerForTesting(true);
  // With the window gone there is no button to press, so the scripted answer takes the prompt's
  // place. That it is used at all shows the status was still open.
  auth.request(MediaKind::Photos, answers.handler());
  ASSERT_TRUE(processEventsUntil([&] { return answers.count() == 2; }));
  EXPECT_EQ(answers.statuses.last(), AuthorizationStatus::Authorized);
}

TEST_F(AccessTest, APromptAnsweredWhileItsWindowClosesGoesWithIt) {
  MediaAuthorization auth(file());
  Answers answers;
  auth.request(MediaKind::Photos, answers.handler());
  drainMainQueue();
  ASSERT_EQ(SystemPrompt::visiblePrompts().size(), 1);
  // A QPointer, so that the test can see the prompt being deleted without touching freed memory.
  QPointer<SystemPrompt> prompt = SystemPrompt::visiblePrompts().first();
  ASSERT_TRUE(prompt->press(1));
  // The window goes while the prompt fades out.
  window.reset();
  ASSERT_TRUE(processEventsUntil([&] { return answers.count() == 1; }));
  drainEvents();
  EXPECT_TRUE(prompt.isNull());
  // One entry only: the press counts, and the closing window must not add NotDetermined as a
  // second answer.
  EXPECT_EQ(answers.statuses, QList<AuthorizationStatus>({AuthorizationStatus::Authorized}));
}

TEST_F(AccessTest, TheSettingsAddressOpensThePageWhereAccessIsChanged) {
  // The page, PhotoLibrary and Camera all work on the shared authorization. Replacing it lets them
  // meet in this test's file.
  ScopedShared<MediaAuthorization, MediaAuthorization> auth(file());
  auth.fake.setStatus(MediaKind::Photos, AuthorizationStatus::Denied);
  // The opener is shared by the whole process, so calls recorded by earlier tests have to be
  // cleared before the list is compared.
  URLOpener::shared().clearCalls();
  // Empty until the callback has run, which keeps "not called" apart from a false result.
  std::optional<bool> opened;
  URLOpener::shared().open(URLOpener::openSettingsURL(), root, [&](bool ok) { opened = ok; });
  EXPECT_EQ(URLOpener::shared().calls(), QStringList({"open app-settings:"}));
  QPointer<SettingsPage> page = SettingsPage::current();
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->parentWidget(), window.get());
  EXPECT_TRUE(page->photoChoice(AuthorizationStatus::Denied)->isChecked());

  // Each click takes effect at once, without a save step. After the second one, a new object reads
  // the choice back from the file.
  QTest::mouseClick(page->photoChoice(AuthorizationStatus::Limited), Qt::LeftButton);
  EXPECT_EQ(PhotoLibrary::authorizationStatus(), AuthorizationStatus::Limited);
  QTest::mouseClick(page->photoChoice(AuthorizationStatus::Authorized), Qt::LeftButton);
  EXPECT_EQ(MediaAuthorization(file()).status(MediaKind::Photos), AuthorizationStatus::Authorized);
  // The camera starts undetermined. The first click grants access and the second one denies it;
  // switching off doesn't lead back to undetermined.
  QTest::mouseClick(page->cameraSwitch(), Qt::LeftButton);
  EXPECT_EQ(Camera::authorizationStatus(), AuthorizationStatus::Authorized);
  QTest::mouseClick(page->cameraSwitch(), Qt::LeftButton);
  EXPECT_EQ(Camera::authorizationStatus(), AuthorizationStatus::Denied);

  QTest::mouseClick(page->backButton(), Qt::LeftButton);
  // Closing the page deletes it later, so pending events have to run before the pointer is
  // checked.
  drainEvents();
  EXPECT_TRUE(page.isNull());
  EXPECT_EQ(opened, std::optional<bool>(true));

  // Nothing else can be opened on this machine.
  std::optional<bool> web;
  // An address that can't be opened still completes, with false, and must not bring up the
  // settings page.
  URLOpener::shared().open(QUrl("https://example.com/"), root, [&](bool ok) { web = ok; });
  drainMainQueue();
  EXPECT_EQ(web, std::optional<bool>(false));
  EXPECT_EQ(SettingsPage::current(), nullptr);
}

TEST_F(AccessTest, RestrictedAccessCannotBeChangedOnThePage) {
  ScopedShared<MediaAuthorization, MediaAuthorization> auth(file());
  auth.fake.setStatus(MediaKind::Photos, AuthorizationStatus::Restricted);
  // open() returns the page directly, without going through the settings address as the test above
  // does.
  SettingsPage* page = SettingsPage::open();
  EXPECT_FALSE(page->photoChoice(AuthorizationStatus::Authorized)->isEnabled());
  // Closed and drained here so that no page is left as the current one for later tests.
  page->close();
  drainEvents();
}

// ---- toasts -----------------------------------------------------------------------------------

using ToastTest = RootWindowTest;

TEST_F(ToastTest, ToastsShowOneAtATimeInOrderAndRemoveAllDropsTheWaitingOnes) {
  // Replaces real time with a scheduler moved by hand, so durations can be checked to the
  // millisecond without waiting.
  ScopedVirtualTime time;
  QWidget* view = root->view();
  Toast::makeToast(view, "first");
  Toast::makeToast(view, "second", 1000);
  EXPECT_EQ(Toast::currentToast(view), "first");
  // The count covers the waiting toasts only: "first" is showing, so just "second" is queued.
  EXPECT_EQ(Toast::queuedToastCount(view), 1);
  // One millisecond short of the end, so the toast must still be there. The next step adds the
  // missing millisecond and the fade, after which the queue moves on.
  time.scheduler.advance(Toast::kDefaultDurationMs - 1);
  EXPECT_EQ(Toast::currentToast(view), "first");
  time.scheduler.advance(1 + Toast::kFadeMs);
  EXPECT_EQ(Toast::currentToast(view), "second");
  EXPECT_EQ(Toast::queuedToastCount(view), 0);
  // "second" was given 1000 ms of its own, counted from when it appeared and not from when it was
  // queued.
  time.scheduler.advance(1000 + Toast::kFadeMs);
  EXPECT_TRUE(Toast::currentToast(view).isNull());

  Toast::makeToast(view, "third");
  Toast::makeToast(view, "fourth");
  Toast::hideAllToasts(view);
  EXPECT_TRUE(Toast::currentToast(view).isNull());
  EXPECT_EQ(Toast::queuedToastCount(view), 0);
  // Far longer than both dropped toasts would have lasted, so a timer left running from either
  // would show itself here.
  time.scheduler.advance(10 * Toast::kDefaultDurationMs);
  EXPECT_TRUE(Toast::currentToast(view).isNull()) << "the dropped toast never comes back";
  // Hiding all toasts must leave the view usable: a new toast shows at once and isn't stuck behind
  // the dropped ones.
  Toast::makeToast(view, "fifth");
  EXPECT_EQ(Toast::currentToast(view), "fifth");
  Toast::hideAllToasts(view);
}

// Over a bright button with dark words, as the screens' main buttons are, and over views
// added or brought forward after it came, a toast still reads: what lies beneath does not
// show through it.
TEST_F(ToastTest, AToastCoversWhatLiesBeneathItAndStaysAboveViewsRaisedLater) {
  QWidget* view = root->view();
  auto* button = new QPushButton("Generate", view);
  button->setStyleSheet("background: white; color: black; font-size: 40px; border: none;");
  button->setGeometry(0, 650, view->width(), 160);
  button->show();
  // Sixty seconds keep the toast from expiring while the test waits for the fade and takes its
  // picture.
  Toast::makeToast(view, "No face", 60'000, ToastPosition::Bottom);
  QWidget* bubble = Toast::currentToastView(view);
  ASSERT_NE(bubble, nullptr);
  auto* later = new QWidget(view);
  // White and five pixels larger than the bubble on each side, so if this widget ended up on top,
  // the sampled points would be white.
  later->setStyleSheet("background: white;");
  later->setAttribute(Qt::WA_StyledBackground);
  later->setGeometry(bubble->geometry().adjusted(-5, -5, 5, 5));
  later->show();
  // Both siblings are raised after the toast came, which would normally put them above it. The
  // toast has to move itself back to the top.
  later->raise();
  button->raise();
  // The fade in runs on real time, which a loaded machine stretches: wait for its end.
  ASSERT_TRUE(QTest::qWaitFor([&] {
    // The effect may be removed when the fade is done, so a missing effect counts as finished just
    // like full opacity.
    const auto* fade = qobject_cast<QGraphicsOpacityEffect*>(bubble->graphicsEffect());
    return !fade || fade->opacity() >= 1.0;
  }));
  drainEvents();
  const QImage shot = window->grab().toImage();
  // The bubble's padding, beside its text, over the white beneath.
  const QRect r = bubble->geometry().translated(view->mapTo(window.get(), QPoint()));
  // Two points, four pixels inside the left and right edges at half height. White is 255, so a
  // black bubble with opacity a would give 255 * (1 - a), and a grey below 20 needs more than 92
  // percent.
  for (const QPoint p : {QPoint(r.left() + 4, r.center().y()), QPoint(r.right() - 4, r.center().y())})
    EXPECT_LT(qGray(shot.pixel(p)), 20) << p.x() << "," << p.y();
  Toast::hideAllToasts(view);
}

TEST_F(ToastTest, AToastSitsInsideTheSafeAreaAtItsPosition) {
  ScopedVirtualTime time;
  QWidget* view = root->view();
  // The strips at the window's edges that the toast must keep clear of. Top and bottom toasts stay
  // a further 10 pixels away from them.
  const QMargins safe = window->safeAreaInsets();
  struct Case {
    ToastPosition position;
    const char* what;
  };
  for (const Case& c : {Case{ToastPosition::Bottom, "bottom"}, Case{ToastPosition::Center, "centre"},
                        Case{ToastPosition::Top, "top"}}) {
    SCOPED_TRACE(c.what);
    Toast::makeToast(view, "<i>No face</i>", 500, c.position);
    QWidget* bubble = Toast::currentToastView(view);
    ASSERT_NE(bubble, nullptr);
    // The tags are part of the text as given; they are not stripped or interpreted.
    EXPECT_EQ(Toast::currentToast(view), "<i>No face</i>");
    const QRect r = bubble->geometry();
    EXPECT_NEAR(r.left() + r.width() / 2.0, view->width() / 2.0, 1);
    EXPECT_LE(r.width(), view->width() * 0.8);
    switch (c.position) {
      // QRect::bottom() is top + height - 1, so one is added to get the true edge. In a view 800
      // high with a bottom inset of 30, that edge would lie at 760.
      case ToastPosition::Bottom: EXPECT_EQ(r.bottom() + 1, view->height() - safe.bottom() - 10); break;
      case ToastPosition::Center: EXPECT_NEAR(r.center().y(), view->height() / 2, 1); break;
      case ToastPosition::Top: EXPECT_EQ(r.top(), safe.top() + 10); break;
    }
    // Without this the next toast would wait in the queue, and currentToastView() would return the
    // bubble of the previous position.
    Toast::hideAllToasts(view);
  }
  // A long text wraps inside the bubble rather than running off the screen.
  Toast::makeToast(view, QString("word ").repeated(60));
  QWidget* bubble = Toast::currentToastView(view);
  ASSERT_NE(bubble, nullptr);
  // The text is 300 characters long, so at no more than 80 percent of the view's width it has to
  // break into several lines, which the height check below confirms.
  EXPECT_LE(bubble->width(), view->width() * 0.8);
  EXPECT_GT(bubble->height(), 60);
  Toast::hideAllToasts(view);
}

}  // namespace
