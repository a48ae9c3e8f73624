// What every screen shares: web pages, share sheets (the fake and our real sheet), the job
// limit alert, the title button, the questionnaire once before the first job, and the
// answer to a photo-library request.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QMimeData>
#include <QPointer>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QWindow>

#include <atomic>

#include "BuildSettings.h"
#include "Common/Extension/UIButtonExtension.h"
#include "Common/Extension/UIViewControllerExtension.h"
#include "Core/Localized.h"
#include "Core/UtilsStore.h"
#include "Module/SelectPhoto/UIViewController+SelectPhoto.h"
#include "Module/SelectPhoto/UserProfilePopupController.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/Scheduler.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/media/Haptics.h"
#include "platform/media/PhotoLibrary.h"
#include "platform/services/ShareSheet.h"
#include "platform/services/WebPages.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Button.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Toast.h"
#include "support/RootWindowTest.h"
#include "support/QtPrinters.h"
#include "support/ScopedShared.h"

using platform::ShareItem;

namespace {

// Flattens one shared item into a string, so a whole share list can be compared with a QStringList
// in one expectation, order included. A picture is reduced to its size, for example "image 40x30";
// tests that care about pixels compare the QImage itself.
QString describe(const ShareItem& item) {
  if (const QUrl* u = std::get_if<QUrl>(&item)) return "url " + u->toString();
  if (const QString* t = std::get_if<QString>(&item)) return "text " + *t;
  return QStringLiteral("image %1x%2").arg(std::get<QImage>(item).width()).arg(std::get<QImage>(item).height());
}

// An opaque 40 by 30 gradient in which no two pixels are alike: red runs to 39 * 6 = 234 and green
// to 29 * 8 = 232, so neither passes 255. A flipped, cropped or recoloured copy therefore fails an
// equality check, and full alpha means no colour is lost to transparency on the way through the
// clipboard or a PNG.
QImage picture() {
  QImage image(40, 30, QImage::Format_ARGB32);
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) image.setPixel(x, y, qRgba(x * 6, y * 8, 100, 255));
  return image;
}

class ScreenHelpersTest : public RootWindowTest {
 protected:
  void SetUp() override {
    RootWindowTest::SetUp();
    // The haptics object is shared by the whole process, while the tests below compare its
    // complete call list, so taps left by an earlier test have to go first.
    platform::Haptics::shared().clearCalls();
  }
  ScopedShared<platform::WebPages, platform::FakeWebPages> pages;
  ScopedShared<platform::ShareSheet, platform::FakeShareSheet> sheet;
};

TEST_F(ScreenHelpersTest, OnlyAbsoluteWebAddressesOpen) {
  const struct {
    const char* text;
    bool opens;
  } cases[] = {{"https://pellora.example/terms.html", true},
               {"http://pellora.example/privacy.html?lang=en", true},
               {"", false},
               {"not a url", false},
               {"file:///etc/passwd", false},
               {"/etc/passwd", false},
               {"https:///no-host", false},
               {"javascript:alert(1)", false},
               {"ftp://pellora.example/terms", false},
               {"mailto:someone@pellora.example", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // Emptied for each row, so the expected list is exactly one entry or none, whatever the rows
    // before it opened.
    pages.fake.clearCalls();
    openInSafari(root, QString::fromUtf8(c.text));
    EXPECT_EQ(pages.fake.calls(),
              c.opens ? QStringList{QStringLiteral("open ") + QString::fromUtf8(c.text)} : QStringList{});
  }
  // The system's browser refuses the same addresses itself.
  platform::WebPages system;
  // This is a real WebPages object, not the fake, so only addresses it must refuse are tried and
  // no browser is started by the test.
  EXPECT_FALSE(system.open(QUrl("file:///etc/passwd")));
  EXPECT_FALSE(system.open(QUrl("not a url")));
}

TEST_F(ScreenHelpersTest, SharingTheApplicationSendsTheStorePageAndItsText) {
  shareApp(root);
  EXPECT_EQ(platform::Haptics::shared().calls(), QStringList{"impact light"});
  // Asserted rather than expected, because first() on an empty list is not allowed.
  ASSERT_EQ(sheet.fake.presentedItems().size(), 1);
  QStringList items;
  for (const ShareItem& i : sheet.fake.presentedItems().first()) items << describe(i);
  EXPECT_EQ(items, (QStringList{"url " + QString::fromUtf8(BuildSettings::kStoreUrl),
                                "text " + localized("share_app_title")}));
}

TEST_F(ScreenHelpersTest, SharingAPictureSendsOneOfTheTwoTextsAndThePictureWhenThereIsOne) {
  const QStringList texts{localized("share_image_title1"), localized("share_image_title2")};
  // Collects the distinct texts over 40 shares. Were the pick an even random one, the chance of
  // the same text coming up 40 times would be 2 * (1/2)^40, about two in a million million.
  QSet<QString> seen;
  for (int i = 0; i < 40; ++i) {
    const bool withPicture = i % 2 == 0;
    // Even rounds pass a picture and odd rounds a null QImage. A null image must leave out the
    // third item altogether, giving two items instead of three. The fake keeps the lists of
    // earlier rounds, hence last() below.
    shareImage(root, withPicture ? picture() : QImage());
    const QList<ShareItem>& items = sheet.fake.presentedItems().last();
    ASSERT_EQ(items.size(), withPicture ? 3 : 2);
    EXPECT_EQ(describe(items[0]), "url " + QString::fromUtf8(BuildSettings::kStoreUrl));
    const QString text = std::get<QString>(items[1]);
    EXPECT_TRUE(texts.contains(text)) << text.toStdString();
    seen.insert(text);
    if (withPicture) {
      EXPECT_EQ(std::get<QImage>(items[2]), picture());
    }
  }
  EXPECT_EQ(seen.size(), 2);  // both come up
  // One tap for each share, with or without a picture.
  EXPECT_EQ(platform::Haptics::shared().calls().size(), 40);
}

TEST_F(ScreenHelpersTest, TheJobLimitAlertHasItsTextAndOneCancelStyleOk) {
  showSwapLimitAlert(root);
  auto* alert = qobject_cast<platform::AlertController*>(root->presentedViewController());
  ASSERT_NE(alert, nullptr);
  EXPECT_EQ(alert->title(), localized("swap_limit_alert"));
  // The whole text sits in the title; the message stays empty.
  EXPECT_TRUE(alert->message().isEmpty());
  ASSERT_EQ(alert->actions().size(), 1);
  EXPECT_EQ(alert->actions()[0].title, localized("ok"));
  EXPECT_EQ(alert->actions()[0].style, platform::AlertActionStyle::Cancel);
  EXPECT_TRUE(alert->pressAction(0));
  // The alert may take a moment to leave after its action is pressed, so the test runs the event
  // loop until the screen is free again.
  ASSERT_TRUE(QTest::qWaitFor([&] { return root->presentedViewController() == nullptr; }));
}

TEST_F(ScreenHelpersTest, TheTitleButtonShowsTheBackPictureBeforeItsTitleAndPops) {
  std::unique_ptr<platform::Button> button(makeTitleButton("History", "anything"));
  EXPECT_EQ(button->title(), "History");
  EXPECT_EQ(button->titleFont().weight(), QFont::Black);
  EXPECT_EQ(button->titleFont().pixelSize(), 28);
  EXPECT_FALSE(button->image().isNull());
  EXPECT_EQ(button->imageRect().x(), 0);
  // The picture starts at the left edge and the title follows 5 units after it.
  EXPECT_NEAR(button->titleRect().left() - button->imageRect().right(), 5, 0.01);

  auto* nav = new platform::NavigationController(new platform::ViewController);
  window->setRootViewController(nav);
  QPointer<platform::ViewController> pushed = new platform::ViewController;
  // Pushed without animation, so the stack already holds two controllers when onBack is called.
  nav->pushViewController(pushed, false);
  onBack(pushed);
  ASSERT_TRUE(QTest::qWaitFor([&] { return nav->viewControllers().size() == 1; }));
  onBack(nav->viewControllers().first());  // the root stays
  EXPECT_EQ(nav->viewControllers().size(), 1);
}

// Our own share sheet, shown for real.
class ShareSheetTest : public RootWindowTest {
 protected:
  void TearDown() override {
    // The provider is static and the tests' lambdas capture their own locals by reference. It is
    // dropped here so that no later test can call into a finished one.
    platform::ShareSheetController::setSaveLocationProviderForTesting(nullptr);
    RootWindowTest::TearDown();
  }
  // Presents through the shared ShareSheet and returns the controller that came up, or null if
  // something else or nothing is shown; callers assert on that. The last two labels are the toast
  // texts expected after a copy and a save.
  platform::ShareSheetController* present(const QList<ShareItem>& items) {
    platform::ShareSheet::shared().present(root, items, {"Copy", "Save Image", "Cancel", "Copied", "Saved"});
    auto* shown = qobject_cast<platform::ShareSheetController*>(root->presentedViewController());
    // Called for its effect, not its result: the view must exist before a test reaches for the
    // buttons in it.
    if (shown) shown->view();
    return shown;
  }
  bool gone() {
    return QTest::qWaitFor([&] { return root->presentedViewController() == nullptr; });
  }
  QTemporaryDir dir;
};

TEST_F(ShareSheetTest, CopyPutsTheTextsTheAddressAndThePictureOnTheClipboard) {
  // The clipboard outlives a single test, so old content could otherwise pass for a successful
  // copy.
  QGuiApplication::clipboard()->clear();
  platform::ShareSheetController* s = present({QUrl("https://apps.example.com/app/pellora"), QString("Look!"), picture()});
  ASSERT_NE(s, nullptr);
  ASSERT_NE(s->saveImageButton(), nullptr);
  QTest::mouseClick(s->copyButton(), Qt::LeftButton);
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  ASSERT_NE(data, nullptr);
  // The text comes before the address, although the address was handed over first; the two are
  // joined by a line break.
  EXPECT_EQ(data->text(), "Look!\nhttps://apps.example.com/app/pellora");
  ASSERT_TRUE(data->hasImage());
  // QImage equality also compares the pixel format, and the clipboard may return another one, so
  // the copy is brought back to the format of picture() first.
  EXPECT_EQ(qvariant_cast<QImage>(data->imageData()).convertToFormat(QImage::Format_ARGB32), picture());
  EXPECT_TRUE(gone());
  EXPECT_EQ(platform::Toast::currentToast(root->view()), "Copied");  // confirmed on the screen beneath
}

TEST_F(ShareSheetTest, SaveWritesAPngThatReadsBackEqual) {
  ASSERT_TRUE(dir.isValid());
  QString suggested;
  const QString target = dir.filePath("mine");  // the extension is added
  // Takes the place of the save dialog: it records the path the sheet would have suggested and
  // answers with the test's own.
  platform::ShareSheetController::setSaveLocationProviderForTesting([&](QWidget*, const QString& s) {
    suggested = s;
    return target;
  });
  platform::ShareSheetController* s = present({QUrl("https://apps.example.com/app/pellora"), QString("Look!"), picture()});
  ASSERT_NE(s, nullptr);
  QTest::mouseClick(s->saveImageButton(), Qt::LeftButton);
  // Where the application saves its pictures.
  EXPECT_EQ(suggested, platform::PhotoLibrary::shared().folder() + "/Pellora.png");
  QImage back(target + ".png");
  ASSERT_FALSE(back.isNull());
  EXPECT_EQ(back.convertToFormat(QImage::Format_ARGB32), picture());
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"mine.png"});  // no temporary left
  EXPECT_TRUE(gone());
  EXPECT_EQ(platform::Toast::currentToast(root->view()), "Saved");
}

TEST_F(ShareSheetTest, AFailedSaveSaysWhyAndKeepsTheSheetAndACancelledOneDoesNothing) {
  // Neither folder in this path exists, so the write fails. The provider captures the variable by
  // reference, which lets the test change the answer later without installing another provider.
  QString answer = dir.filePath("missing/folder/picture.png");
  platform::ShareSheetController::setSaveLocationProviderForTesting([&](QWidget*, const QString&) { return answer; });
  platform::ShareSheetController* s = present({QString("Look!"), picture()});
  ASSERT_NE(s, nullptr);
  // saveImage() returns false both for a failed write and for a cancelled dialog; after the
  // failure errorText() is filled in as well. In both cases the sheet stays up so the user can try
  // again.
  EXPECT_FALSE(s->saveImage());
  EXPECT_FALSE(s->errorText().isEmpty());
  EXPECT_EQ(root->presentedViewController(), s);
  answer.clear();  // the dialog was cancelled
  EXPECT_FALSE(s->saveImage());
  EXPECT_EQ(root->presentedViewController(), s);
  QTest::mouseClick(s->cancelButton(), Qt::LeftButton);
  EXPECT_TRUE(gone());
  EXPECT_TRUE(platform::Toast::currentToast(root->view()).isNull());  // nothing was saved
}

// The dialog that asks where to save fits the phone-sized window, its buttons within reach,
// and opens in the folder the application saves its pictures into, made when missing.
TEST_F(ShareSheetTest, TheSaveDialogFitsTheWindowAndOpensInThePhotoFolder) {
  platform::PhotoLibrary library(dir.filePath("photos"));
  // The shared library now points at a local object, so it has to be put back before this test
  // returns.
  platform::PhotoLibrary::setSharedForTesting(&library);
  platform::ShareSheetController* s = present({QString("Look!"), picture()});
  ASSERT_NE(s, nullptr);
  const QString suggested = platform::ShareSheetController::suggestedSavePath();
  EXPECT_EQ(suggested, dir.filePath("photos/Pellora.png"));
  std::unique_ptr<QFileDialog> dialog = platform::ShareSheetController::saveDialog(s->view(), suggested);
  dialog->show();
  // The frame's size and place are only dependable once the window system has shown the dialog.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
  // Global coordinates, to match frameGeometry() of a top-level window and the mapped button
  // corners below.
  const QRect windowArea(window->mapToGlobal(QPoint(0, 0)), window->size());
  EXPECT_TRUE(windowArea.contains(dialog->frameGeometry())) << dialog->frameGeometry().width() << "x"
                                                            << dialog->frameGeometry().height();
  auto* buttons = dialog->findChild<QDialogButtonBox*>();
  ASSERT_NE(buttons, nullptr);
  for (QAbstractButton* b : buttons->buttons()) {
    ASSERT_TRUE(b->isVisible());
    EXPECT_TRUE(windowArea.contains(QRect(b->mapToGlobal(QPoint(0, 0)), b->size()))) << b->text().toStdString();
  }
  EXPECT_EQ(dialog->directory().absolutePath(), dir.filePath("photos"));
  EXPECT_EQ(dialog->selectedFiles().value(0), suggested);
  // The dialog was made over the sheet's view, so it goes first. Were it a child of that view,
  // closing the sheet earlier could delete it while the unique_ptr still held it.
  dialog.reset();
  s->cancel();
  EXPECT_TRUE(gone());
  platform::PhotoLibrary::setSharedForTesting(nullptr);
}

TEST_F(ShareSheetTest, WithoutAPictureThereIsNothingToSave) {
  platform::ShareSheetController* s = present({QUrl("https://apps.example.com/app/pellora"), QString("Hi")});
  ASSERT_NE(s, nullptr);
  // With no picture the button is not created at all, and calling saveImage() directly is refused
  // too.
  EXPECT_EQ(s->saveImageButton(), nullptr);
  EXPECT_FALSE(s->saveImage());
  s->cancel();
  EXPECT_TRUE(gone());
}

// The questionnaire before a job, with user defaults of the test's own, on virtual time.
class QuestionnaireOnceTest : public RootWindowTest {
 protected:
  void SetUp() override {
    // The defaults are redirected before the base class sets up, so everything the window does
    // already reads the test's own empty file.
    platform::UserDefaults::resetStandardForTesting(dir.filePath("defaults.json"));
    RootWindowTest::SetUp();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  }
  void TearDown() override {
    // The window is taken down while the test's defaults are still in place; only then do the
    // standard ones return.
    RootWindowTest::TearDown();
    platform::UserDefaults::resetStandardForTesting();
  }
  // Null when nothing is presented or when the presented screen is of another kind, so one check
  // covers both.
  UserProfilePopupController* questionnaire() {
    return qobject_cast<UserProfilePopupController*>(root->presentedViewController());
  }
  bool flag() { return UtilsStore::getBool(kHasShowUserProfilePopup, false); }
  // The continuation handed to the helper. It counts its runs and notes whether a screen was still
  // presented at that moment, which could not be told afterwards.
  std::function<void()> job() {
    return [this] {
      ++jobs;
      sheetUpAtJob = root->presentedViewController() != nullptr;
    };
  }

  QTemporaryDir dir;
  // Scheduled work moves only when a test calls advance(), so "before the slide has ended" is an
  // exact state and not a race.
  platform::ScopedVirtualTime time;
  int jobs = 0;
  bool sheetUpAtJob = false;
};

TEST_F(QuestionnaireOnceTest, TheFirstJobWaitsForTheQuestionnaireAndLaterOnesStartAtOnce) {
  showUserProfilePopupIfNeeded(root, job());
  QPointer<UserProfilePopupController> sheet = questionnaire();
  ASSERT_NE(sheet, nullptr);
  EXPECT_TRUE(flag());  // stored as it is presented, before the slide has ended
  EXPECT_TRUE(platform::UserDefaults::standard().contains(kHasShowUserProfilePopup));
  time.scheduler.advance(400);
  // The slide in is over by now, yet the job still waits for the questionnaire to be closed.
  EXPECT_EQ(jobs, 0);
  // Clicks the window at the button's position rather than the button itself, so the click fails
  // to arrive if anything covers it.
  QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {},
                    sheet->closeButton()->mapTo(window.get(), sheet->closeButton()->rect().center()));
  // Closing only starts the slide out. The job runs when that has ended, so it can present a
  // screen of its own.
  EXPECT_EQ(jobs, 0);
  time.scheduler.advance(400);
  EXPECT_EQ(jobs, 1);
  EXPECT_FALSE(sheetUpAtJob);

  showUserProfilePopupIfNeeded(root, job());
  // With the flag stored the job runs inside the call, without any time passing.
  EXPECT_EQ(jobs, 2);
  EXPECT_EQ(root->presentedViewController(), nullptr);
  showUserProfilePopupIfNeeded(root);  // no continuation: nothing at all
  EXPECT_EQ(root->presentedViewController(), nullptr);
}

TEST_F(QuestionnaireOnceTest, ADoubleClickGivesOneSheetAndOneJob) {
  auto* button = new platform::Button(root->view());
  button->setGeometry(20, 400, 200, 60);
  button->show();
  UIButton::custom_button_addWithAction(
      button, [this] { showUserProfilePopupIfNeeded(root, job()); }, platform::TouchUpInside);
  const QPoint at = button->mapTo(window.get(), button->rect().center());
  QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, at);
  UserProfilePopupController* first = questionnaire();
  ASSERT_NE(first, nullptr);
  // No time has been advanced since the first click, so this one lands while the sheet is still on
  // its way in.
  QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, at);
  UIButton::touchUpInSideBtnActionWithBtn(button);  // however the second tap arrives
  time.scheduler.advance(400);
  // The same object as before, not a second sheet. The extra taps neither start their job now nor
  // queue it for later: the count below ends at one.
  EXPECT_EQ(questionnaire(), first);
  EXPECT_EQ(jobs, 0);
  first->onDismiss();
  time.scheduler.advance(400);
  drainEvents();
  EXPECT_EQ(jobs, 1);
  EXPECT_EQ(root->presentedViewController(), nullptr);
}

TEST_F(QuestionnaireOnceTest, AScreenBusyPresentingStartsTheJobAndAsksNextTime) {
  // Occupies the root screen at once, so the questionnaire cannot be presented on it.
  root->present(new platform::AlertController("busy"), false);
  showUserProfilePopupIfNeeded(root, job());
  EXPECT_EQ(jobs, 1);
  // The flag stays unset because the questionnaire was never seen; the user's job is not held up
  // for it.
  EXPECT_FALSE(flag());
  EXPECT_EQ(questionnaire(), nullptr);
}

// The answer to a photo-library request comes on a platform thread.
class PhotoAnswerTest : public RootWindowTest {};

TEST_F(PhotoAnswerTest, FullAccessGoesOnAndEveryOtherAnswerShowsThePhotoAlertOnTheMainThread) {
  using platform::AuthorizationStatus;
  // Limited access counts as a refusal here: only Authorized runs the continuation.
  const struct {
    AuthorizationStatus status;
    bool goesOn;
  } cases[] = {{AuthorizationStatus::Authorized, true},
               {AuthorizationStatus::Limited, false},
               {AuthorizationStatus::Denied, false},
               {AuthorizationStatus::Restricted, false},
               {AuthorizationStatus::NotDetermined, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(platform::authorizationStatusName(c.status).toStdString());
    // Written on one thread and read on another, hence atomic. They live for one row only, so the
    // waits below must see the worker finish before the row ends.
    std::atomic<int> ran{0};
    std::atomic<bool> onMain{false};
    std::atomic<bool> called{false};
    platform::Dispatch::global([&] {
      onPhotoAuthStatus(root, c.status, [&] {
        // The answer is given on a worker thread, so this is true only if the helper moved the
        // continuation to the application's thread.
        onMain = QThread::currentThread() == qApp->thread();
        ++ran;
      });
      called = true;
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return called.load(); }));
    if (c.goesOn) {
      ASSERT_TRUE(QTest::qWaitFor([&] { return ran.load() == 1; }));
      EXPECT_TRUE(onMain);
      // Lets anything still queued run, so an alert arriving late would be caught by the next
      // check.
      drainEvents();
      EXPECT_EQ(root->presentedViewController(), nullptr);
    } else {
      ASSERT_TRUE(QTest::qWaitFor([&] { return root->presentedViewController() != nullptr; }));
      auto* alert = qobject_cast<platform::AlertController*>(root->presentedViewController());
      ASSERT_NE(alert, nullptr);
      EXPECT_EQ(alert->title(), localized("photo_auth_alert_title"));
      EXPECT_EQ(ran, 0);
      // The next row waits for any presented screen, so an alert left here would satisfy that wait
      // too early.
      root->dismiss(false);
      drainEvents();
    }
  }
}

TEST_F(PhotoAnswerTest, AnAnswerForAScreenThatIsGoneDoesNothing) {
  auto* screen = new platform::ViewController;
  int ran = 0;
  // Both answers arrive while the screen is alive, and the screen is deleted before the event loop
  // runs again. What was queued must notice that it is gone: neither the continuation nor the
  // alert may follow.
  onPhotoAuthStatus(screen, platform::AuthorizationStatus::Authorized, [&] { ++ran; });
  onPhotoAuthStatus(screen, platform::AuthorizationStatus::Denied);
  delete screen;
  drainEvents();
  EXPECT_EQ(ran, 0);
  EXPECT_EQ(root->presentedViewController(), nullptr);
}

}  // namespace
