// The result screen: what prepareImage keeps in the history and shows, the layout of the
// picture, the watermark's size, the rating step, saving, the event parameters, the rating
// bar, the close button; and the age-flow row.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "Common/Extension/UIImageExtension.h"
#include "Common/Extension/ZTTextView.h"
#include "Common/Utils/ImageHistoryManager.h"
#include "Common/Utils/TaskProcessor.h"
#include "Common/Utils/UtilsScore.h"
#include "Core/Localized.h"
#include "Core/UtilsStore.h"
#include "Module/Custom/GenerationResultViewController.h"
#include "Module/Index/IndexViewController.h"
#include "Module/Setting/Gender.h"
#include "Module/Vorlix/View/AgeFlowView.h"
#include "QN/AppConfigMgr.h"
#include "platform/media/MediaAuthorization.h"
#include "platform/media/PhotoLibrary.h"
#include "platform/ui/AnimatedImageView.h"
#include "platform/services/AdNetwork.h"
#include "platform/ui/Button.h"
#include "platform/ui/Toast.h"
#include "support/JobFixture.h"
#include "support/MediationTestSupport.h"

namespace {

class ResultScreen : public JobFixture {
 protected:
  void SetUp() override {
    JobFixture::SetUp();
    // The configuration is shared by the whole process, so the rating plan is switched off before
    // and after each test; a test that wants the prompt switches it on itself.
    AppConfigMgr::shared().mConfigBean.main_score_plan = false;
  }
  void TearDown() override {
    AppConfigMgr::shared().mConfigBean.main_score_plan = false;
    JobFixture::TearDown();
  }

  // A picture whose every quarter has its own colour, so a cut shows.
  static QImage quarters(int w, int h) {
    // Red tells left from right and green tells top from bottom: the top left is (200, 180, 90),
    // the bottom right (20, 40, 90). The borders lie at half the width and height, so a cut taken
    // from the wrong place moves them.
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) image.setPixel(x, y, qRgb(x < w / 2 ? 200 : 20, y < h / 2 ? 180 : 40, 90));
    return image;
  }
  GenerationResultViewController* make(std::optional<SizeType> size = std::nullopt,
                                       std::optional<ArtItemBean> bean = std::nullopt,
                                       ResultType type = ResultType::faceSwap) {
    // Comes back as a bare pointer: a test either pushes it onto a stack or holds it in a
    // unique_ptr. The small yellow picture is what the screen holds until prepareImage is called,
    // and it differs from the pictures passed there.
    auto* vc = new GenerationResultViewController(photo(Qt::yellow, 120, 160), size, std::move(bean));
    vc->type = type;
    return vc;
  }
  GenerationResultViewController* pushed(GenerationResultViewController* vc) {
    // No animation, and the posted events are run before returning, so the caller finds the screen
    // in place.
    nav_->pushViewController(vc, false);
    vc->view();
    drainEvents();
    return vc;
  }
  // Runs virtual time until no call is due: screens have slid, toasts faded.
  bool idle() { return VirtualTimeDriver(time_.scheduler, [] { return false; }).runUntilIdle(); }
  // Counts the logged triggers, not ads on screen, so it works with no ad loaded. Callers check
  // for more than zero or for an unchanged count, not for an exact number.
  int interstitialCalls() { return int(events("mediation", "trigger").size()); }
  QList<RecordedEvent> rateEvents() { return events("done_btn_photorate", "click"); }
  // Looks in the folder of the shared manager, so the result belongs to a case only while that
  // case's own history is in place.
  int historyFiles() const {
    return int(QDir(ImageHistoryManager::shared().baseURL()).entryList({"*.png"}, QDir::Files).size());
  }
};

TEST_F(ResultScreen, PrepareImageRecordsTheUnstampedCutAndShowsItStamped) {
  const QImage picture = quarters(600, 600);
  struct Case {
    const char* what;
    ResultType type;
    std::optional<SizeType> size;
    std::optional<ArtItemBean> bean;
    std::optional<QUrl> animated;
    int files;  // the picture, and the screen's own picture without a template id
  };
  const Case cases[] = {
      {"template swap", ResultType::faceSwap, SizeType::size_9_16,
       ArtItemBean{41, QStringLiteral("https://h/c.png"), QStringLiteral("https://h/i.png"), QStringLiteral("cat")},
       std::nullopt, 1},
      {"custom swap", ResultType::faceSwap, std::nullopt, std::nullopt, std::nullopt, 2},
      {"baby", ResultType::aiBaby, std::nullopt, std::nullopt, std::nullopt, 2},
      {"age", ResultType::ageChanger, std::nullopt, std::nullopt, QUrl::fromLocalFile("/tmp/img_cache/x.jpg"), 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case gets its own empty history, so one record and the file count can be expected
    // outright. It is declared before the screen and so outlives it.
    ScopedShared<ImageHistoryManager, ImageHistoryManager> history(dir_.filePath(QString("h-") + c.what));
    std::unique_ptr<GenerationResultViewController> vc(make(c.size, c.bean, c.type));
    // Taken before prepareImage, which replaces the screen's picture. Without a template bean this
    // first picture is what the history must hold as the second file.
    const QImage standBy = vc->image();
    vc->prepareImage(picture, c.animated);

    ASSERT_EQ(history.fake.list.size(), 1);
    const auto record = history.fake.list[0];
    EXPECT_EQ(record->type, c.type);
    EXPECT_EQ(record->size, c.size);
    EXPECT_EQ(record->templateID, c.bean ? c.bean->id : std::nullopt);
    EXPECT_EQ(record->categoryID, c.bean ? c.bean->categoryID : std::nullopt);
    EXPECT_EQ(record->cover_url, c.bean ? c.bean->cover_url : std::nullopt);
    // A template swap refers to its template by id and address; the other kinds have none, so
    // their source picture is stored under a name of its own.
    EXPECT_EQ(record->templateImageName.has_value(), !c.bean);
    EXPECT_EQ(record->gif_url, c.animated ? std::optional<QString>(c.animated->toString()) : std::nullopt);
    EXPECT_EQ(historyFiles(), c.files);
    if (!c.bean) {
      const std::optional<QImage> second = history.fake.templateImage(record);
      ASSERT_TRUE(second);
      // Both sides are brought to one format: a picture read back from a PNG can have another
      // pixel format, and QImage then counts equal pixels as different.
      EXPECT_EQ(second->convertToFormat(QImage::Format_RGB32), standBy.convertToFormat(QImage::Format_RGB32));
    }

    // Only a record with a size is cut; without one the stored file must match the picture passed
    // in, pixel for pixel.
    const QImage cut = c.size ? UIImage::cropped(picture, *c.size) : picture;
    const QImage stored(history.fake.picturePath(record->imageName));
    EXPECT_EQ(stored.convertToFormat(QImage::Format_RGB32), cut.convertToFormat(QImage::Format_RGB32));
    // The screen keeps the stamped cut: same size, the bottom right corner changed.
    const QImage shown = vc->image().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(shown.size(), cut.size());
    EXPECT_NE(shown, cut.convertToFormat(QImage::Format_RGB32));
    // A pixel near the top left is still the plain cut's, so the difference found above does not
    // come from a change over the whole picture.
    EXPECT_EQ(shown.pixel(2, 2), cut.convertToFormat(QImage::Format_RGB32).pixel(2, 2));
  }
}

TEST_F(ResultScreen, ThePictureIsShownAtItsSizesAspect) {
  GenerationResultViewController* vc = pushed(make(SizeType::size_9_16));
  vc->prepareImage(quarters(600, 600), std::nullopt);
  // Lets the slide and the fade end first, so the frame measured is the final one.
  ASSERT_TRUE(idle());
  const QSize frame = vc->imageView()->size();
  // A view not yet laid out would have width 0 and height 0, and the aspect check would pass on
  // it.
  ASSERT_GT(frame.width(), 0);
  // 0.5625 is 9 / 16: a view 360 wide must be 640 high.
  EXPECT_EQ(frame.height(), qRound(frame.width() / 0.5625));
  // The stamped 9:16 cut is what the view holds.
  EXPECT_EQ(vc->imageView()->image(), vc->image());

  // Without a size: the picture's own aspect.
  GenerationResultViewController* free = pushed(make());
  free->prepareImage(quarters(300, 200), std::nullopt);
  drainEvents();
  // 300 by 200 is an aspect of 1.5, so a view 330 wide must be 220 high.
  EXPECT_EQ(free->imageView()->height(), qRound(free->imageView()->width() / 1.5));
}

TEST_F(ResultScreen, TheWatermarkGrowsWithThePictureAndNeverFallsBelowTwelvePoints) {
  // The font follows the picture's width against the screen's less 60. On a screen 390 wide that
  // base is 330: a picture of 495 is 1.5 times as wide and gets 36, which is 24 for each base
  // width. At that rate a picture 10 wide would get less than 1, and the floor lifts it to 12.
  // Both pictures are 10 high, so the width alone makes the difference.
  const qreal base = UtilsStore::screenWidth() - 60;
  // Sizes are points, kept as the font's pixel size.
  EXPECT_EQ(GenerationResultViewController::watermarkFont(photo(Qt::red, int(base * 1.5), 10)).pixelSize(), 36);
  EXPECT_EQ(GenerationResultViewController::watermarkFont(photo(Qt::red, 10, 10)).pixelSize(), 12);
}

TEST_F(ResultScreen, TheRatingStepRunsOnceAtOnceInAStackOrAfterAThirdOfASecond) {
  struct Case {
    bool inStack;
    bool plan;
    bool shownBefore;
    bool prompt;
  };
  // The prompt needs both the plan switched on and no earlier showing; being in a stack changes
  // only when the step runs, not what it does.
  const Case cases[] = {
      {false, false, false, false}, {true, false, false, false}, {true, true, false, true},
      {true, true, true, false},    {false, true, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "in stack " << c.inStack << ", plan " << c.plan << ", shown before "
                                    << c.shownBefore);
    clearRecords();
    AppConfigMgr::shared().mConfigBean.main_score_plan = c.plan;
    // The flag is stored in the user defaults and would carry over from the case before, so each
    // case writes it.
    platform::UserDefaults::standard().set(kHasShowScoreDialog, c.shownBefore);
    GenerationResultViewController* vc = make();
    // A screen that is not pushed has no other owner. For a pushed one this stays null, so that it
    // is not deleted twice.
    std::unique_ptr<GenerationResultViewController> loose(c.inStack ? nullptr : vc);
    if (c.inStack) pushed(vc);
    vc->prepareImage(quarters(200, 200), std::nullopt);
    // Already true when prepareImage returns, even where the step itself is still 300 ms away: the
    // flag is raised when the step is arranged, not when it runs.
    EXPECT_TRUE(vc->hasShowScore());
    drainEvents();
    if (!c.inStack) {
      // 299 ms and then one more pin the delay to exactly 300 ms: nothing is triggered before it,
      // and the call is there once it is reached.
      time_.scheduler.advance(299);
      EXPECT_EQ(interstitialCalls(), 0);
      time_.scheduler.advance(1);
    }
    drainEvents();
    const int calls = interstitialCalls();
    EXPECT_GT(calls, 0);
    EXPECT_EQ(events("rate", "show").size(), c.prompt ? 1 : 0);
    // Once per screen, whatever comes after.
    time_.scheduler.advance(5000);
    drainEvents();
    // Compared with the count taken right after the step, so any later trigger within the five
    // seconds shows.
    EXPECT_EQ(interstitialCalls(), calls);
    // The prompt is taken down so that the next case starts with nothing presented.
    if (c.prompt && nav_->presentedViewController()) {
      nav_->dismiss(false);
      drainEvents();
    }
  }
}

TEST_F(ResultScreen, SavingNeedsPhotoAccessAndWritesTheStampedPicture) {
  ScopedShared<platform::MediaAuthorization, platform::MediaAuthorization> auth(dir_.filePath("privacy.json"));
  ScopedShared<platform::PhotoLibrary, platform::PhotoLibrary> library(dir_.filePath("library"));
  using platform::AuthorizationStatus;
  struct Case {
    AuthorizationStatus status;
    bool saves;
  };
  // Limited access is enough for saving, since that only adds a picture.
  const Case cases[] = {{AuthorizationStatus::Authorized, true},
                        {AuthorizationStatus::Limited, true},
                        {AuthorizationStatus::Denied, false},
                        {AuthorizationStatus::Restricted, false}};
  GenerationResultViewController* vc = pushed(make(std::nullopt, std::nullopt, ResultType::aiBaby));
  vc->prepareImage(quarters(200, 300), std::nullopt);
  drainEvents();
  // Runs on across the cases, because the one library folder is not emptied: 1 after Authorized, 2
  // after Limited, and still 2 after both refusals.
  int files = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.status));
    auth.fake.setStatus(platform::MediaKind::Photos, c.status);
    toasts_.toasts.clear();
    alerts_.alerts.clear();
    platform::Haptics::shared().clearCalls();
    clearRecords();
    vc->onSave();
    // Both clicks are expected in the refused cases too, so they are logged whether or not the
    // photo access allows the save. The second one belongs to the baby type that this screen was
    // given.
    EXPECT_EQ(events("done_photo_save", "click").size(), 1);
    EXPECT_EQ(events("babydone_btn_download", "click").size(), 1);
    if (c.saves) {
      // The outcome arrives through the event loop, so events are run until the toast has been
      // asked for, for ten seconds at most.
      ASSERT_TRUE(processEventsUntil([&] { return !toasts_.toasts.isEmpty(); }, 10000));
      EXPECT_EQ(toasts_.messages(), QStringList{localized("saved")});
      EXPECT_EQ(toasts_.toasts[0].position, platform::ToastPosition::Center);
      EXPECT_TRUE(platform::Haptics::shared().calls().contains("impact light"));
      ++files;
      const QStringList saved = QDir(dir_.filePath("library")).entryList({"*.png"}, QDir::Files);
      ASSERT_EQ(saved.size(), files);
      // The names come sorted, so the last is not necessarily the newest file; as each save writes
      // the same picture, any of them would serve.
      EXPECT_EQ(QImage(QDir(dir_.filePath("library")).filePath(saved.last())).convertToFormat(QImage::Format_RGB32),
                vc->image().convertToFormat(QImage::Format_RGB32));
    } else {
      ASSERT_TRUE(processEventsUntil([&] { return !alerts_.alerts.isEmpty(); }, 10000));
      EXPECT_EQ(alerts_.titles(), QStringList{localized("photo_auth_alert_title")});
      EXPECT_TRUE(toasts_.toasts.isEmpty());
      EXPECT_EQ(QDir(dir_.filePath("library")).entryList({"*.png"}, QDir::Files).size(), files);
      // The alert has to go before the next case, which expects one of its own.
      nav_->dismiss(false);
      drainEvents();
    }
  }
}

// Save opens the "ai_success" interstitial while the picture is written: the confirmation
// that follows is seen once the ad is closed, not under it.
TEST_F(ResultScreen, TheSavedConfirmationIsSeenAfterTheAdThatSaveOpens) {
  ScopedShared<platform::MediaAuthorization, platform::MediaAuthorization> auth(dir_.filePath("privacy.json"));
  ScopedShared<platform::PhotoLibrary, platform::PhotoLibrary> library(dir_.filePath("library"));
  auth.fake.setStatus(platform::MediaKind::Photos, platform::AuthorizationStatus::Authorized);
  platform::AdNetwork& network = platform::AdNetwork::shared();
  // The ad network is shared, so it is reset before being set up. The zero advance below runs what
  // initialising has scheduled for the present moment.
  network.resetForTesting();
  network.initialize({"sdk-key", {}}, nullptr, {});
  time_.scheduler.advance(0);
  QNMediationMgr& mediation = QNMediationMgr::shared();
  // Closes an ad still showing and empties the shared mediation's maps. It runs before the set-up
  // and again at the end, so no placement or cached ad passes from one test to another.
  const auto forget = [&] {
    network.closeShowingAd();
    mediation.mConfigMap.clear();
    mediation.mCacheMap.clear();
    mediation.mRequestStatusMap.clear();
  };
  forget();
  mediation.setConfig({{"mediation", QVariantList{placement(AdKey::inter, "interstitial", "unit-inter",
                                                            {RequestScene::application}, {ShowScene::aiSuccess})}}});
  // The ad has to be loaded before the save asks for it; the 300 ms that follow give the request
  // time to finish. Without a ready ad nothing would cover the screen and the test would show
  // nothing.
  ASSERT_TRUE(mediation.requestAd(AdKey::inter, RequestScene::application));
  time_.scheduler.advance(300);

  GenerationResultViewController* vc = pushed(make());
  vc->prepareImage(quarters(200, 300), std::nullopt);
  drainEvents();
  vc->onSave();
  ASSERT_TRUE(processEventsUntil([&] { return !toasts_.toasts.isEmpty(); }, 10000));
  // The toast has been asked for while the ad is up. The recorder notes the request, whereas
  // currentToast below tells what the view really shows, and that must still be nothing.
  ASSERT_EQ(network.showingAdUnit(), "unit-inter");
  drainEvents();
  EXPECT_TRUE(platform::Toast::currentToast(vc->view()).isNull()) << "shown under the ad";
  time_.scheduler.advance(10'000);  // however long the ad stays

  auto* ad = window_->findChild<QWidget*>("fullScreenAdView");
  ASSERT_NE(ad, nullptr);
  ad->findChild<QPushButton*>("adCloseButton")->click();
  // No time passes here; the zero advance runs only what closing the ad has made due, so the toast
  // must follow at once.
  time_.scheduler.advance(0);
  drainEvents();
  EXPECT_EQ(platform::Toast::currentToast(vc->view()), localized("saved"));
  forget();
}

TEST_F(ResultScreen, TheSaveAndShareParameters) {
  platform::UserDefaults& defaults = platform::UserDefaults::standard();
  defaults.set("occupation", "pilot");
  defaults.set("userAge", "31");
  // Only the id and the category are filled in, the two fields that the expected parameters take
  // from a template.
  const ArtItemBean bean{77, {}, {}, QStringLiteral("c9")};
  struct Case {
    const char* what;
    ResultType type;
    std::optional<ArtItemBean> bean;
    int gender;
    QVariantMap expected;
  };
  // The gender is stored as an index: 1 and 3 name a choice, while -1 and 9 lie outside the
  // choices and must give an empty text. Without a template the category is empty and the id 0;
  // the keys are still there.
  const Case cases[] = {
      {"template", ResultType::faceSwap, bean, 1,
       {{"category", "c9"}, {"template_id", 77}, {"user_gender", localized("female")}, {"type", "tem_swap"}}},
      {"custom", ResultType::faceSwap, std::nullopt, -1,
       {{"category", ""}, {"template_id", 0}, {"user_gender", ""}, {"type", "cus_swap"}}},
      {"baby", ResultType::aiBaby, std::nullopt, 3,
       {{"category", ""}, {"template_id", 0}, {"user_gender", localized("perfer_not_to_say")}, {"type", "baby"}}},
      {"age", ResultType::ageChanger, std::nullopt, 9,
       {{"category", ""}, {"template_id", 0}, {"user_gender", ""}, {"type", "age"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    defaults.set(kGenderIndexKey, c.gender);
    std::unique_ptr<GenerationResultViewController> vc(make(std::nullopt, c.bean, c.type));
    // Occupation and age are the same for each case, so they are added here and not in the table.
    QVariantMap expected = c.expected;
    expected.insert("user_occupation", "pilot");
    expected.insert("user_age", "31");
    const QVariantMap got = vc->resultParameters();
    // The key lists are compared first, so a surplus or missing parameter fails; the loop alone
    // would not notice a surplus one. The values are then compared as text, so a number may be
    // held as either an integer or a string.
    EXPECT_EQ(got.keys(), expected.keys());
    for (auto it = expected.cbegin(); it != expected.cend(); ++it)
      EXPECT_EQ(got.value(it.key()).toString(), it.value().toString()) << it.key().toStdString();
  }
}

TEST_F(ResultScreen, TheRatingBarLogsEachAnswer) {
  GenerationResultViewController* vc = pushed(make(std::nullopt, std::nullopt, ResultType::ageChanger));
  PhotoFeedbackBar* bar = vc->feedbackBar();
  bar->likeButton()->click();
  bar->likeButton()->click();
  bar->favButton()->click();
  QList<RecordedEvent> rates = rateEvents();
  ASSERT_EQ(rates.size(), 3);
  // The rate is a code: 1 for a like, -1 for a like taken back, 2 for a favourite and 0 for a
  // dislike.
  EXPECT_EQ(rates[0].params["rate"].toInt(), 1);
  EXPECT_EQ(rates[1].params["rate"].toInt(), -1);
  EXPECT_EQ(rates[2].params["rate"].toInt(), 2);
  for (const RecordedEvent& e : rates) EXPECT_EQ(e.params["api_type"].toString(), "age");

  // A dislike opens the comment card; the comment comes with the event once it is sent.
  clearRecords();
  bar->unlikeButton()->click();
  ASSERT_TRUE(vc->feedbackCard());
  // Nothing is logged while the card is open: the event waits for the comment, so that one event
  // carries both.
  EXPECT_TRUE(rateEvents().isEmpty());
  vc->feedbackCard()->textView()->setPlainText(QStringLiteral("too dark"));
  vc->feedbackCard()->onSubmit();
  rates = rateEvents();
  ASSERT_EQ(rates.size(), 1);
  EXPECT_EQ(rates[0].params["rate"].toInt(), 0);
  EXPECT_EQ(rates[0].params["feedback"].toString(), "too dark");
  // Taking the dislike back logs at once, without a comment.
  time_.scheduler.advance(1000);
  drainEvents();
  clearRecords();
  // The button is still selected from the dislike above, so this tap takes it back. The event has
  // the same rate of 0, and only the absent feedback key tells it from a dislike sent with a
  // comment.
  bar->unlikeButton()->click();
  rates = rateEvents();
  ASSERT_EQ(rates.size(), 1);
  EXPECT_EQ(rates[0].params["rate"].toInt(), 0);
  EXPECT_FALSE(rates[0].params.contains("feedback"));
}

TEST_F(ResultScreen, CloseReturnsToTheMainScreenWhenThereIsOne) {
  // No main screen: nothing happens.
  ASSERT_FALSE(indexVC);
  GenerationResultViewController* vc = pushed(make());
  vc->onClose();
  drainEvents();
  EXPECT_EQ(nav_->topViewController(), vc);

  // With one: back to the root of its stack, then the interstitial call.
  auto* index = new IndexViewController;
  auto* nav = new ZTNavgationViewController(index);
  window_->setRootViewController(nav);
  drainEvents();
  ASSERT_EQ(indexVC.data(), index);
  // A screen between the main one and the result, so that going back a single step would leave two
  // on the stack and fail the check for one.
  nav->pushViewController(new platform::ViewController, false);
  auto* result = make();
  nav->pushViewController(result, false);
  drainEvents();
  clearRecords();
  result->onClose();
  // The way back is animated, so the stack and the interstitial call are looked at only after the
  // slide is over.
  ASSERT_TRUE(idle());
  EXPECT_EQ(nav->viewControllers().size(), 1);
  EXPECT_EQ(nav->topViewController(), index);
  EXPECT_GT(interstitialCalls(), 0);
  // Takes the main screen down again, as indexVC is visible beyond this test.
  window_->setRootViewController(nullptr);
  drainEvents();
}

TEST(AgeFlowView, EachTapTogglesTheRowAndItsCheckBox) {
  AgeFlowView row;
  EXPECT_FALSE(row.isSelected());
  row.click();
  EXPECT_TRUE(row.isSelected());
  EXPECT_TRUE(row.checkBoxImageView()->isSelected());
  row.click();
  EXPECT_FALSE(row.isSelected());
  EXPECT_FALSE(row.checkBoxImageView()->isSelected());
  // The check box lets touches through to the row: a tap on it toggles once.
  row.resize(row.sizeHint());
  row.show();
  const QPoint onCheckBox = row.checkBoxImageView()->geometry().center();
  // childAt passes over children that let the mouse through, so null at the check box's own centre
  // means that a press there goes to the row.
  EXPECT_EQ(row.childAt(onCheckBox), nullptr);
  QTest::mouseClick(&row, Qt::LeftButton, {}, onCheckBox);
  // The row was off before, so exactly one toggle leaves it on; a tap counted twice would end at
  // off again.
  EXPECT_TRUE(row.isSelected());
  EXPECT_TRUE(row.checkBoxImageView()->isSelected());
  EXPECT_EQ(row.titleLabel()->text(), localized("age_flow"));
}

TEST(AgeFlowView, TapsThroughTheWindowToggleOnceEachWhereverTheyLand) {
  // Inside a parent, as on the age screen: the window sends each press to the deepest widget
  // under it, so a part of the row that took touches would swallow the tap or toggle twice.
  QWidget screen;
  screen.resize(390, 200);
  auto* row = new AgeFlowView(&screen);
  // Set away from the parent's corner, so a position not mapped from the part to the screen would
  // miss the row.
  row->setGeometry(30, 40, 330, row->sizeHint().height());
  screen.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&screen));
  QSignalSpy taps(row, &QAbstractButton::clicked);
  // Clicks the window, not the widget: a click sent straight to the row would skip the search for
  // the deepest widget, which is what is being tested.
  auto tap = [&](QWidget* part) {
    QTest::mouseClick(screen.windowHandle(), Qt::LeftButton, {}, part->mapTo(&screen, part->rect().center()));
  };
  // One row goes through all the steps, so the expected state alternates: on, off, on, off.
  const struct {
    const char* where;
    QWidget* part;
    bool selected;
  } steps[] = {
      {"title", row->titleLabel(), true},   {"picture", row->gifImageView(), false},
      {"check box", row->checkBoxImageView(), true}, {"check box again", row->checkBoxImageView(), false},
  };
  int expectedTaps = 0;
  for (const auto& step : steps) {
    SCOPED_TRACE(step.where);
    tap(step.part);
    // Count and state catch different errors: a swallowed tap leaves the count behind, and a part
    // that toggled by itself would break the state while the count was right.
    EXPECT_EQ(taps.size(), ++expectedTaps);
    EXPECT_EQ(row->isSelected(), step.selected);
    EXPECT_EQ(row->checkBoxImageView()->isSelected(), step.selected);
  }
  // The panel: white at 10 %, corners rounded, its children unclipped.
  QImage shot(row->size(), QImage::Format_ARGB32);
  // What the row does not paint stays at alpha 0, which is how the cut-off corner can be told from
  // the panel.
  shot.fill(Qt::transparent);
  // The empty flags leave out the children and the window background, so the picture holds the
  // panel alone.
  row->render(&shot, {}, {}, QWidget::RenderFlags());
  EXPECT_EQ(qAlpha(shot.pixel(0, 0)), 0);
  // 10 % of 255 is 25.5, hence about 26. The point lies halfway along and just inside the top
  // edge, clear of the rounded corners.
  EXPECT_NEAR(qAlpha(shot.pixel(row->width() / 2, 2)), 26, 2);
}

}  // namespace

namespace {

using localservice::JobOutcome;

// Pictures of the screens a job ends on, for a person to look at: an age job through the
// runner against the local service, ending on the result screen, and jobs ending in each
// failure message. Written only when PELLORA_SHOT_DIR names a folder.
class ResultScreenShots : public JobFixture {
 protected:
  void shoot(const QString& name) {
    // The screens slide on real time.
    QTest::qWait(700);
    drainEvents();
    window_->grab().save(QDir(qEnvironmentVariable("PELLORA_SHOT_DIR")).filePath(name + ".png"));
  }
  // Runs one job from upload to its end, leaving the screen it ended on in place for shoot(). The
  // runner is shared, so its delegate, type and monitor count are set again before each upload.
  void runAge() {
    TaskProcessor& runner = TaskProcessor::shared();
    runner.setDelegate(screen_);
    runner.type = API::TaskCreateType::ageChanger;
    runner.monitorCount = 0;
    runner.upload(API::TaskCreateType::ageChanger, photo(Qt::blue, 300, 400), std::nullopt, std::nullopt,
                  std::nullopt, QStringLiteral("80"));
    // Tells the driver when the run is held up by the service and not by a virtual timer.
    VirtualTimeDriver driver(time_.scheduler, [&] { return runner.isAwaitingService(); });
    ASSERT_TRUE(driver.runUntil([&] { return !runner.isRunning(); }));
    // Past the slide and the cross-fade, and into the toast's showing.
    for (int i = 0; i < 50; ++i) {
      // 50 steps of 16 ms make 800 ms. Running the events after each step lets the animations move
      // frame by frame instead of in one jump.
      time_.scheduler.advance(16);
      drainEvents();
    }
  }
};

TEST_F(ResultScreenShots, EachEnding) {
  if (qEnvironmentVariableIsEmpty("PELLORA_SHOT_DIR")) GTEST_SKIP() << "PELLORA_SHOT_DIR not set";
  window_->resize(390, 844);
  h_.service.setJobFinishAfter(2);
  runAge();
  shoot("result-age");
  // Back to the starting screen, so that the next job's ending is not shown on top of this result.
  nav_->popToViewController(screen_, false);
  const std::pair<JobOutcome, const char*> endings[] = {{JobOutcome::Failed, "failed"},
                                                        {JobOutcome::PictureNotImage, "picture-not-image"},
                                                        {JobOutcome::SwapLimit, "swap-limit"},
                                                        {JobOutcome::Refused, "refused"}};
  for (const auto& [outcome, name] : endings) {
    h_.service.setJobFinishAfter(0);
    // Set before the run, as the service has to know the outcome by the time the job is sent.
    h_.service.setJobOutcomes({outcome});
    runAge();
    shoot(QStringLiteral("result-%1").arg(QLatin1String(name)));
    // Some endings may present an alert and others not, so one is dismissed only if it is there.
    // The five seconds after it let a toast fade, which would otherwise appear in the next
    // picture.
    if (nav_->presentedViewController()) nav_->dismiss(false);
    time_.scheduler.advance(5000);
    drainEvents();
  }
}

}  // namespace
