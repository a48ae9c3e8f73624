// The custom face-swap and baby-face flows driven through their screens, on virtual time
// against the in-process local service: each flow's own rules (the slots and gender that
// enable the button, what the request carries, the result screen and the record, the demo
// clip's loop). What the four flows share is in generation_flows_test.cpp.
#include <gtest/gtest.h>

#include <QJsonObject>
#include <QTemporaryDir>

#include <algorithm>
#include <array>
#include <functional>

#include "Common/Controller/ZTNavgationViewController.h"
#include "Common/Extension/GradientLayerView.h"
#include "Common/Extension/UIViewControllerExtension.h"
#include "Common/Extension/UIViewExtension.h"
#include "Core/UtilsStore.h"
#include "Module/Baby/BabyFaceViewController.h"
#include "Module/Custom/CustomizeSelectPhotoViewController.h"
#include "Module/Custom/CustomizeViewController.h"
#include "Module/Custom/GenerationResultViewController.h"
#include "Module/Custom/View/CustomSwapSelectPhotoView.h"
#include "Module/SelectPhoto/ImagePickerViewController.h"
#include "Module/SelectPhoto/UIViewController+SelectPhoto.h"
#include "Module/SelectPhoto/UserProfilePopupController.h"
#include "Module/Setting/SettingViewController.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/media/MediaAuthorization.h"
#include "platform/media/VideoPlayer.h"
#include "platform/ui/Button.h"
#include "support/FlowFixture.h"

namespace {

using localservice::Operation;

// The class adds nothing of its own: it gives the tests their suite name, and the members and
// helpers they use without declaring them (screen_, nav_, custom_, baby_, time_, openCustom,
// driver and so on) come from FlowFixture. googletest builds a new fixture for each test, so state
// held in those members does not carry over from one test to the next.
class GenerationFlows : public FlowFixture {};

// Runs in three stages on two screens: the button with one slot and then both filled by hand, a
// target set by the opener with no face, then a full swap from that second screen. The request and
// record checks at the end depend on the yellow target of the second stage.
TEST_F(GenerationFlows, CustomSwapWaitsForBothPhotosAndSendsTheTargetAsTemplateImage) {
  // One slot filled: disabled, without border.
  openCustom(false);
  // Reads custom_ at each call, so it looks at the screen the fixture points to at that moment.
  // The result is null when the button has no such child, so it is asserted before colors is read.
  const auto border = [&] {
    return custom_->confirmButton()->findChild<GradientLayerView*>(UIView::kGradientBorderName);
  };
  custom_->faceView()->setImage(photo(Qt::red));
  // The photo is put straight into the slot, without the picker, so the test has to ask for the
  // button's state to be worked out again.
  custom_->checkEnable();
  EXPECT_FALSE(custom_->confirmButton()->isEnabled());
  ASSERT_TRUE(border());
  // Colours that are unset and a list that is empty both count as no border.
  EXPECT_FALSE(border()->colors && !border()->colors->isEmpty());
  custom_->targetView()->setImage(photo(Qt::green));
  custom_->checkEnable();
  EXPECT_TRUE(custom_->confirmButton()->isEnabled());
  ASSERT_TRUE(border()->colors);
  EXPECT_EQ(*border()->colors, UtilsStore::fadeWhiteColors());
  // The second stage needs a screen whose targetImage is set by hand, so the first one is popped
  // and its pending events run before custom_ is pointed elsewhere.
  nav_->popToViewController(screen_, false);
  drainEvents();

  // A target handed in by the opener shows, but the swap waits for a face.
  const QImage target = photo(Qt::yellow, 150, 200);
  custom_ = new CustomizeSelectPhotoViewController;
  // Set before the push, so that the screen already has its target when its view comes up.
  custom_->targetImage = target;
  nav_->pushViewController(custom_, false);
  drainEvents();
  ASSERT_TRUE(custom_->targetView()->hasImage());
  EXPECT_EQ(*custom_->targetView()->image(), target);
  EXPECT_FALSE(custom_->confirmButton()->isEnabled());
  // Called directly, past the disabled button, to show that the handler itself refuses to start
  // without a face: no task is created and no overlay appears.
  custom_->onConfirm();
  drainEvents();
  EXPECT_EQ(creations(), 0);
  EXPECT_FALSE(anOverlayShows());

  custom_->faceView()->setImage(photo(Qt::red));
  custom_->checkEnable();
  VirtualTimeDriver d = driver(Flow::Custom);
  custom_->confirmButton()->click();
  // The result screen is pushed at creation, under the overlay, showing the target photo.
  ASSERT_TRUE(d.runUntilSeen([&] { return resultOnStack() != nullptr; }));
  EXPECT_EQ(custom_->resultVC(), resultOnStack());
  // At this moment the result screen still shows the target as a placeholder. The last check of
  // the test compares the same image again, once the task is done, and expects it to differ.
  EXPECT_EQ(resultOnStack()->image(), target);
  EXPECT_TRUE(OverlayRecorder::isTopmost(custom_->loadingView()));
  // The requests are read only after polling has stopped, so the counts below are final.
  ASSERT_TRUE(d.runUntil([&] { return !custom_->poller().isRunning(); }));

  // value(0) gives a default request when the list is empty, so a missing creation shows up as
  // failed expectations and not as an index out of range.
  const QJsonObject sent = h_.service.requests(Operation::TaskCreate).value(0).json();
  EXPECT_EQ(sent["api_type"].toString(), "face-swap");
  EXPECT_EQ(sent["template_source"].toInt(), 2);
  // Both pictures travel in the request, and because the target is the user's own photo no
  // template_id may go with it.
  EXPECT_TRUE(sent.contains("template_image"));
  EXPECT_TRUE(sent.contains("swap_image"));
  EXPECT_FALSE(sent.contains("template_id"));
  // An exact count is possible because the polls run on virtual time: one run asks for the status
  // twice, however slow the machine is.
  ASSERT_EQ(statusQueries(), 2);
  EXPECT_EQ(custom_->monitorCount(), 1);
  // Each status query must name the task just created. It carries no api_type here, unlike the
  // baby flow, whose queries do.
  for (const localservice::RecordedRequest& r : h_.service.requests(Operation::TaskInfo)) {
    EXPECT_EQ(r.json()["task_id"].toString(), h_.service.taskId(1));
    EXPECT_FALSE(r.json().contains("api_type"));
  }
  // The record keeps the result and, as its second picture, the target photo.
  ASSERT_EQ(historyCount(), 1);
  // The count is asserted first because list[0] is undefined on an empty list.
  const auto record = ImageHistoryManager::shared().list[0];
  EXPECT_EQ(record->type, ResultType::faceSwap);
  const std::optional<QImage> second = ImageHistoryManager::shared().templateImage(record);
  ASSERT_TRUE(second);
  // QImage equality also compares the pixel format, so both sides are brought to RGB32. Otherwise
  // a picture read back from storage could differ by format alone while its pixels match.
  EXPECT_EQ(second->convertToFormat(QImage::Format_RGB32), target.convertToFormat(QImage::Format_RGB32));
  EXPECT_NE(resultOnStack()->image(), target);
}

TEST_F(GenerationFlows, CustomEntryPageLoopsItsMutedClipAndPausesInTheBackground) {
  // Stands before the page is created, so that the player the page makes is the fake one that
  // last() returns.
  platform::ScopedFakeVideoPlayers players;
  auto* page = new CustomizeViewController;
  nav_->pushViewController(page, false);
  drainEvents();
  platform::FakeVideoPlayer* player = players.last();
  ASSERT_TRUE(player);
  // The order counts: the player is muted before it starts, so no sound gets out at the beginning
  // of the clip.
  EXPECT_EQ(player->calls(), (QStringList{"muted true", "play"}));
  EXPECT_TRUE(player->isPlaying());
  // The clip fills the screen above the button.
  EXPECT_EQ(page->playerLayer()->geometry(), QRect(0, 0, page->view()->width(), page->confirmButton()->y()));

  // The log is emptied so that the next list holds only what the end of the clip sets off. The
  // loop consists of a seek to the start and a new play.
  player->clearCalls();
  player->finishPlaying();
  EXPECT_EQ(player->calls(), (QStringList{"seek 0", "play"}));
  player->clearCalls();
  auto& center = platform::NotificationCenter::defaultCenter();
  center.post(platform::Notifications::kDidEnterBackground);
  EXPECT_EQ(player->calls(), QStringList{"pause"});
  center.post(platform::Notifications::kWillEnterForeground);
  // The log was not cleared after the pause, so the list still begins with it. A second pause or
  // play would make it longer and fail here.
  EXPECT_EQ(player->calls(), (QStringList{"pause", "play"}));

  // Try now opens the photo screen; settings the settings screen.
  page->confirmButton()->click();
  drainEvents();
  EXPECT_TRUE(qobject_cast<CustomizeSelectPhotoViewController*>(nav_->topViewController()));
  ASSERT_EQ(events("customize_trynow", "click").size(), 1);
  nav_->popToViewController(page, false);
  page->settingsButton()->click();
  drainEvents();
  EXPECT_TRUE(qobject_cast<SettingViewController*>(nav_->topViewController()));
  // Popping to screen_ takes the settings screen and the entry page off together, and drainEvents
  // lets their deferred deletion happen.
  nav_->popToViewController(screen_, false);
  drainEvents();
  // The page is gone: its observers with it.
  player = nullptr;
  // Posted with the page gone: an observer left registered would now run on a deleted page.
  center.post(platform::Notifications::kWillEnterForeground);
  EXPECT_TRUE(players.last() == nullptr);
}

// Three parts: the untouched screen, each order of the three inputs, then the gender buttons
// behaving as a group in which one choice replaces another.
TEST_F(GenerationFlows, BabyFaceNeedsBothParentsAndAGenderInAnyOrder) {
  openBaby(false);
  EXPECT_FALSE(baby_->gender);
  for (platform::Button* b : {baby_->randomGenderButton(), baby_->boyGenderButton(), baby_->girlGenderButton()})
    EXPECT_FALSE(b->isSelected());
  EXPECT_FALSE(baby_->confirmButton()->isEnabled());
  nav_->popToViewController(screen_, false);
  drainEvents();

  // The steps are listed in ascending order because next_permutation visits all orders only from a
  // sorted start. It returns false once it wraps round, so the loop runs 3! = 6 times.
  enum Step { Mom, Dad, Boy };
  std::array<Step, 3> order{Mom, Dad, Boy};
  do {
    // A new screen for each order, since a slot filled in the previous round would enable the
    // button too early.
    openBaby(false);
    for (size_t i = 0; i < order.size(); ++i) {
      switch (order[i]) {
        case Mom:
          baby_->momPhotoView()->setImage(photo(Qt::red));
          baby_->checkEnable();
          break;
        case Dad:
          baby_->dadPhotoView()->setImage(photo(Qt::blue));
          baby_->checkEnable();
          break;
        // No checkEnable here: a tap on a gender button has to update the confirm button by
        // itself.
        case Boy: baby_->boyGenderButton()->click(); break;
      }
      // Only the step with index 2, the last of the three, may enable the button, whichever input
      // it is.
      EXPECT_EQ(baby_->confirmButton()->isEnabled(), i == 2) << "after step " << i << " of " << order[0] << order[1]
                                                             << order[2];
    }
    nav_->popToViewController(screen_, false);
    drainEvents();
  } while (std::next_permutation(order.begin(), order.end()));

  openBaby(false);
  // Earlier parts of this test also tapped buttons and opened screens, so the records are cleared
  // to make the count of girl taps exact.
  clearRecords();
  baby_->boyGenderButton()->click();
  baby_->girlGenderButton()->click();
  EXPECT_FALSE(baby_->boyGenderButton()->isSelected());
  EXPECT_FALSE(baby_->randomGenderButton()->isSelected());
  EXPECT_TRUE(baby_->girlGenderButton()->isSelected());
  EXPECT_EQ(baby_->gender, API::TaskCreateGender::girl);
  EXPECT_EQ(events("babygeb_btn_girl", "click").size(), 1);
  // A second tap keeps it selected.
  baby_->girlGenderButton()->click();
  EXPECT_TRUE(baby_->girlGenderButton()->isSelected());
}

// Follows one run from the confirm tap through the questionnaire to the record. The photos are
// made so that a swap of the two parents could not go unnoticed.
TEST_F(GenerationFlows, BabyFaceSendsEachParentFromItsSlotAfterTheQuestionnaireTheFirstTime) {
  // Marks the questionnaire as not yet shown, which makes the confirm tap present it first.
  platform::UserDefaults::standard().set(kHasShowUserProfilePopup, false);
  openBaby(false);
  // The parents differ in colour and in shape, 90 by 120 against 120 by 90, so both the colour and
  // the size checks below would catch a mix-up.
  const QImage mom = photo(QColor(200, 0, 0), 90, 120);
  const QImage dad = photo(QColor(0, 0, 200), 120, 90);
  baby_->momPhotoView()->setImage(mom);
  baby_->dadPhotoView()->setImage(dad);
  // The handler takes the tapped button as its argument and reads the gender from it; "boy" in the
  // request below comes from this call.
  baby_->onGender(baby_->boyGenderButton());
  VirtualTimeDriver d = driver(Flow::Baby);
  baby_->confirmButton()->click();
  drainEvents();
  // The questionnaire first; nothing is created until it closes.
  auto* sheet = qobject_cast<UserProfilePopupController*>(baby_->presentedViewController());
  ASSERT_TRUE(sheet);
  EXPECT_EQ(creations(), 0);
  // Closing the sheet without filling it in is enough for the creation to go ahead.
  sheet->onDismiss();
  // The poller is also at rest before the task exists, so the creation count is part of the
  // condition. Without it the wait could end at once, before anything was sent.
  ASSERT_TRUE(d.runUntil([&] { return !baby_->poller().isRunning() && creations() == 1; }));
  ASSERT_TRUE(d.runUntilIdle());

  const QJsonObject sent = h_.service.requests(Operation::TaskCreate).value(0).json();
  EXPECT_EQ(sent["api_type"].toString(), "ai-baby");
  EXPECT_EQ(sent["gender"].toString(), "boy");
  // Each photo travels as the JPEG of its slot: tell them apart by their decoded colour.
  const auto decoded = [&](const char* key) {
    return QImage::fromData(QByteArray::fromBase64(sent[key].toString().toLatin1()));
  };
  const QImage sentMom = decoded("mom_image");
  const QImage sentDad = decoded("dad_image");
  // fromData gives a null image when decoding fails, so this is asserted before pixels are read.
  ASSERT_FALSE(sentMom.isNull());
  ASSERT_FALSE(sentDad.isNull());
  // JPEG is lossy, so 200 may come back a little different. The limit of 150 leaves room for that,
  // while the other parent's photo has a red of 0 and would fail.
  EXPECT_GT(qRed(sentMom.pixel(5, 5)), 150);
  EXPECT_GT(qBlue(sentDad.pixel(5, 5)), 150);
  // The photos keep their pixel size on the way; they are not scaled down.
  EXPECT_EQ(sentMom.size(), mom.size());
  EXPECT_EQ(sentDad.size(), dad.size());
  for (const localservice::RecordedRequest& r : h_.service.requests(Operation::TaskInfo))
    EXPECT_EQ(r.json()["api_type"].toString(), "ai-baby");
  GenerationResultViewController* result = resultOnStack();
  ASSERT_TRUE(result);
  EXPECT_EQ(result->type, ResultType::aiBaby);
  ASSERT_EQ(historyCount(), 1);
  EXPECT_EQ(ImageHistoryManager::shared().list[0]->type, ResultType::aiBaby);
  // One view of the page is recorded for the whole run, although a sheet was presented over it and
  // the result screen pushed on top.
  EXPECT_EQ(events("babygeb_page", "view").size(), 1);
}

// A slot tap: the picker with access, the question when not asked yet, the alert otherwise;
// the picked photo lands in the tapped slot.
TEST_F(GenerationFlows, ASlotTapOpensThePickerOnlyWithPhotoAccess) {
  // The fake authorisation gets its file in a temporary directory, which is removed when the test
  // ends.
  QTemporaryDir authDir;
  ScopedShared<platform::MediaAuthorization, platform::MediaAuthorization> auth(authDir.filePath("privacy.json"));
  using Status = platform::AuthorizationStatus;
  // answer is the scripted reply to the system question and stays empty where the status is
  // already decided. picker is the expected outcome; where it is false, an alert is expected
  // instead.
  struct Case {
    const char* what;
    Status status;
    std::optional<bool> answer;
    bool picker;
  };
  // Limited access counts as no access here: it leads to the alert, just as denied and restricted
  // do.
  const Case cases[] = {
      {"authorised", Status::Authorized, std::nullopt, true},
      {"not asked, allowed", Status::NotDetermined, true, true},
      {"not asked, refused", Status::NotDetermined, false, false},
      {"denied", Status::Denied, std::nullopt, false},
      {"limited", Status::Limited, std::nullopt, false},
      {"restricted", Status::Restricted, std::nullopt, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Events and alerts are counted per row, so what the previous row left behind must not be seen
    // by this one.
    resetRow();
    auth.fake.setStatus(platform::MediaKind::Photos, c.status);
    auth.fake.setScriptedAnswerForTesting(c.answer);
    openCustom(false);
    UIView::zt_touchUpInSideViewAction(custom_->faceView());
    VirtualTimeDriver d(time_.scheduler, [] { return false; });
    // Waits for whichever outcome comes first, so a wrong one fails in the checks below and not as
    // a timeout.
    ASSERT_TRUE(d.runUntilSeen([&] { return custom_->presentedViewController() || !alerts_.alerts.isEmpty(); }));
    EXPECT_EQ(events("customize_addface", "click").size(), 1);
    auto* picker = qobject_cast<ImagePickerViewController*>(custom_->presentedViewController());
    EXPECT_EQ(picker != nullptr, c.picker);
    EXPECT_EQ(alerts_.alerts.isEmpty(), c.picker);
    if (picker) {
      // Hands over a photo as a pick would. One filled slot is not enough, so the confirm button
      // stays disabled.
      picker->didSelectedImage(photo(Qt::red));
      EXPECT_TRUE(custom_->faceView()->hasImage());
      EXPECT_FALSE(custom_->targetView()->hasImage());
      EXPECT_FALSE(custom_->confirmButton()->isEnabled());
    }
    custom_->dismiss(false);
    drainEvents();
    nav_->popToViewController(screen_, false);
    drainEvents();
  }
}

// Calls the helper with a status already known. Unlike the slot tap above, which presents the
// picker itself, it wraps the picker in a navigation controller of its own.
TEST_F(GenerationFlows, AnAnswerOfPhotoAccessRunsTheBlockThenOpensThePickerInItsOwnStack) {
  using Status = platform::AuthorizationStatus;
  for (Status status : {Status::Authorized, Status::Denied, Status::Limited}) {
    SCOPED_TRACE(platform::authorizationStatusName(status).toStdString());
    // Alerts add up over the loop, and the wait below would end at once on one left from the
    // previous status.
    alerts_.alerts.clear();
    int blocks = 0;
    // Starts as true, so the check for false passes only if the block really ran and found nothing
    // presented yet.
    bool pickerWhenBlockRan = true;
    QImage handed;
    onPhotoAuthStatusOpenPicker(
        screen_, status,
        [&] {
          ++blocks;
          pickerWhenBlockRan = screen_->presentedViewController() != nullptr;
        },
        [&](const QImage& photo) { handed = photo; });
    VirtualTimeDriver d(time_.scheduler, [] { return false; });
    ASSERT_TRUE(d.runUntilSeen([&] { return screen_->presentedViewController() || !alerts_.alerts.isEmpty(); }));
    auto* nav = dynamic_cast<ZTNavgationViewController*>(screen_->presentedViewController());
    if (status == Status::Authorized) {
      EXPECT_EQ(blocks, 1);
      EXPECT_FALSE(pickerWhenBlockRan);
      ASSERT_TRUE(nav);
      auto* picker = qobject_cast<ImagePickerViewController*>(nav->topViewController());
      ASSERT_TRUE(picker);
      EXPECT_EQ(nav->modalPresentationStyle(), platform::ModalPresentationStyle::Custom);
      // The sheet lies over the whole dimmed screen: no stack bar above it pushing it down.
      ASSERT_TRUE(d.runUntilSeen([&] { return nav->isNavigationBarHidden(); }));
      drainEvents();
      // An origin at (0, 0) together with the full height of the stack means that no room is kept
      // for a bar.
      EXPECT_EQ(picker->view()->mapTo(nav->view(), QPoint(0, 0)), QPoint(0, 0));
      EXPECT_EQ(picker->view()->height(), nav->view()->height());
      picker->didSelectedImage(photo(Qt::blue));
      EXPECT_EQ(handed.pixelColor(0, 0), QColor(Qt::blue));
      screen_->dismiss(false);
      drainEvents();
    } else {
      // Without full access the block must not run either: the caller learns nothing, and the user
      // gets a single alert.
      EXPECT_EQ(blocks, 0);
      EXPECT_FALSE(nav);
      EXPECT_EQ(alerts_.alerts.size(), 1);
      screen_->dismiss(false);
      drainEvents();
    }
  }
}

}  // namespace
