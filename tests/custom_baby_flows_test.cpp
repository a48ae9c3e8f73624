// The custom face-swap and baby-face flows driven through their screens, on virtual time
// against the in-process local service: one table of the service's failures for both
// flows, what a user who leaves mid-way or taps twice gets, and each flow's own rules
// (the slots and gender that enable the button, what the request carries, the result
// screen and the record, the demo clip's loop).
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
#include "Core/Localized.h"
#include "Core/UtilsStore.h"
#include "Module/Baby/BabyFaceViewController.h"
#include "Module/Custom/CustomizeSelectPhotoViewController.h"
#include "Module/Custom/CustomizeViewController.h"
#include "Module/Custom/GenerationResultViewController.h"
#include "Module/Custom/View/CustomSwapSelectPhotoView.h"
#include "Module/SelectPhoto/ImagePickerViewController.h"
#include "Module/SelectPhoto/UserProfilePopupController.h"
#include "Module/Setting/SettingViewController.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/media/MediaAuthorization.h"
#include "platform/media/VideoPlayer.h"
#include "platform/ui/Button.h"
#include "support/JobFixture.h"

namespace {

using localservice::JobOutcome;
using localservice::Operation;
using localservice::Reply;

class GenerationFlows : public JobFixture {
 protected:
  void SetUp() override {
    JobFixture::SetUp();
    // The questionnaire was seen before, unless a test says otherwise.
    platform::UserDefaults::standard().set(kHasShowUserProfilePopup, true);
    h_.service.setJobFinishAfter(1);
  }

  // The screen of a flow, pushed over the job screen, with every choice made.
  CustomizeSelectPhotoViewController* openCustom(bool chosen = true) {
    custom_ = new CustomizeSelectPhotoViewController;
    nav_->pushViewController(custom_, false);
    custom_->view();
    drainEvents();
    if (chosen) {
      custom_->targetView()->setImage(photo(Qt::green, 120, 160));
      custom_->faceView()->setImage(photo(Qt::red));
      custom_->checkEnable();
    }
    return custom_;
  }
  BabyFaceViewController* openBaby(bool chosen = true) {
    baby_ = new BabyFaceViewController;
    nav_->pushViewController(baby_, false);
    baby_->view();
    drainEvents();
    if (chosen) {
      baby_->momPhotoView()->setImage(photo(Qt::red));
      baby_->dadPhotoView()->setImage(photo(Qt::blue));
      baby_->onGender(baby_->girlGenderButton());
    }
    return baby_;
  }

  const JobPoller& pollerOf(bool custom) const { return custom ? custom_->poller() : baby_->poller(); }
  platform::Button* confirmOf(bool custom) { return custom ? custom_->confirmButton() : baby_->confirmButton(); }
  VirtualTimeDriver driver(bool custom) {
    const JobPoller* p = &pollerOf(custom);
    return VirtualTimeDriver(time_.scheduler, [p] { return p->isAwaitingService(); });
  }
  // The flow's choices are still made and its button still enabled.
  bool choicesKept(bool custom) {
    if (custom)
      return custom_->targetView()->hasImage() && custom_->faceView()->hasImage() && custom_->confirmButton()->isEnabled();
    return baby_->momPhotoView()->hasImage() && baby_->dadPhotoView()->hasImage() &&
           baby_->gender == API::TaskCreateGender::girl && baby_->girlGenderButton()->isSelected() &&
           baby_->confirmButton()->isEnabled();
  }
  LoadingView* overlayOf(bool custom) { return custom ? custom_->loadingView() : baby_->loadingView(); }

  GenerationResultViewController* resultOnStack() const {
    for (platform::ViewController* vc : nav_->viewControllers())
      if (auto* r = qobject_cast<GenerationResultViewController*>(vc)) return r;
    return nullptr;
  }
  bool anOverlayShows() const {
    for (LoadingView* l : window_->findChildren<LoadingView*>())
      if (l->isShowing() || l->isVisible()) return true;
    return false;
  }
  int statusQueries() const { return int(h_.service.requests(Operation::TaskInfo).size()); }
  int creations() const { return int(h_.service.requests(Operation::TaskCreate).size()); }
  int historyCount() const { return int(ImageHistoryManager::shared().list.size()); }

  void resetRow() {
    h_.service.clearScripts();
    h_.service.clearRequests();
    h_.service.setJobOutcomes({});
    toasts_.toasts.clear();
    alerts_.alerts.clear();
    platform::Haptics::shared().clearCalls();
    clearRecords();
  }

  // Confirms, follows the job to its end; true when a result screen was up at some point.
  bool confirmAndFinish(bool custom) {
    VirtualTimeDriver d = driver(custom);
    confirmOf(custom)->click();
    bool sawResult = false;
    EXPECT_TRUE(d.runUntilSeen([&] {
      sawResult = sawResult || resultOnStack();
      return !pollerOf(custom).isRunning();
    }));
    EXPECT_TRUE(d.runUntilIdle());
    return sawResult;
  }

  static QString transportError(platform::UrlRequest request) {
    const platform::UrlResult r = fetchAndWait(std::move(request));
    return r.error ? r.error->localizedDescription : QString();
  }

  QPointer<CustomizeSelectPhotoViewController> custom_;
  QPointer<BabyFaceViewController> baby_;
};

// Every way the service can fail a job, for both flows: the message, whether the custom
// flow's result screen was pushed and taken back, and that nothing is left behind (no
// overlay, no result screen, no record) while the choices stay and a second try works.
TEST_F(GenerationFlows, EveryFailureEndsWithItsMessageAndLeavesTheChoicesForASecondTry) {
  h_.service.scriptNext(Operation::Picture, Reply::cutOff());
  platform::UrlRequest probe;
  probe.url = QUrl(h_.url("/pictures/result/none.jpg"));
  const QString cutOffText = transportError(probe);
  ASSERT_FALSE(cutOffText.isEmpty());
  h_.service.clearScripts();

  struct Row {
    const char* what;
    std::function<void()> arrange;
    QStringList toasts;
    QStringList alerts;
    bool created;     // the job exists: the custom flow pushed its result screen meanwhile
    int queries;      // status queries sent (-1: not checked)
  };
  const QString timedOut = localized("request_timed_out");
  const QString unknown = localized("unknown_error");
  const Row rows[] = {
      {"swap-limit", [&] { h_.service.setJobOutcomes({JobOutcome::SwapLimit}); }, {}, {localized("swap_limit_alert")},
       false, 0},
      {"refused", [&] { h_.service.setJobOutcomes({JobOutcome::Refused}); }, {"Server error!"}, {}, false, 0},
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
  for (bool custom : {true, false}) {
    if (custom) openCustom(); else openBaby();
    platform::ViewController* flow = custom ? static_cast<platform::ViewController*>(custom_) : baby_;
    for (const Row& row : rows) {
      SCOPED_TRACE(std::string(custom ? "custom, " : "baby, ") + row.what);
      resetRow();
      row.arrange();
      const int records = historyCount();
      const bool sawResult = confirmAndFinish(custom);
      EXPECT_EQ(creations(), 1);
      EXPECT_EQ(toasts_.messages(), row.toasts);
      EXPECT_EQ(alerts_.titles(), row.alerts);
      if (row.queries >= 0) {
        EXPECT_EQ(statusQueries(), row.queries);
      }
      // Only the custom flow shows its result screen before the result: then takes it back.
      EXPECT_EQ(sawResult, custom && row.created);
      EXPECT_EQ(resultOnStack(), nullptr);
      EXPECT_EQ(nav_->topViewController(), flow);
      EXPECT_FALSE(anOverlayShows());
      EXPECT_EQ(historyCount(), records);
      EXPECT_TRUE(choicesKept(custom));
      // Nothing is stuck: the same choices make a job that ends on its result.
      if (flow->presentedViewController()) flow->dismiss(false);
      drainEvents();
      resetRow();
      confirmAndFinish(custom);
      ASSERT_NE(resultOnStack(), nullptr);
      EXPECT_EQ(historyCount(), records + 1);
      nav_->popToViewController(flow, false);
      drainEvents();
    }
  }

  SCOPED_TRACE("no network");
  h_.service.stop();
  platform::UrlRequest create;
  create.url = QUrl(h_.url("/i4/lensora/create_job/x"));
  create.method = "POST";
  const QString refused = transportError(create);
  ASSERT_FALSE(refused.isEmpty());
  for (bool custom : {true, false}) {
    SCOPED_TRACE(custom ? "custom" : "baby");
    toasts_.toasts.clear();
    const int records = historyCount();
    EXPECT_FALSE(confirmAndFinish(custom));
    EXPECT_EQ(toasts_.messages(), QStringList{refused});
    EXPECT_EQ(resultOnStack(), nullptr);
    EXPECT_FALSE(anOverlayShows());
    EXPECT_EQ(historyCount(), records);
    EXPECT_TRUE(choicesKept(custom));
  }
}

// Two confirms in one event turn make one job; going to the background and back while the
// job polls changes nothing; a flow screen that goes mid-job takes everything with it.
TEST_F(GenerationFlows, RepeatedTapsLeavingAndComingBackAndAScreenThatGoes) {
  for (bool custom : {true, false}) {
    SCOPED_TRACE(custom ? "custom" : "baby");
    resetRow();
    if (custom) openCustom(); else openBaby();
    VirtualTimeDriver d = driver(custom);
    confirmOf(custom)->click();
    confirmOf(custom)->click();
    // Into the background and back while a 3.0 s wait is due.
    ASSERT_TRUE(d.runUntilSeen([&] { return pollerOf(custom).phase() == JobPoller::Phase::Waiting; }));
    auto& center = platform::NotificationCenter::defaultCenter();
    center.post(platform::Notifications::kDidEnterBackground);
    center.post(platform::Notifications::kWillEnterForeground);
    ASSERT_TRUE(d.runUntil([&] { return !pollerOf(custom).isRunning(); }));
    ASSERT_TRUE(d.runUntilIdle());
    EXPECT_EQ(creations(), 1);
    ASSERT_NE(resultOnStack(), nullptr);
    EXPECT_TRUE(toasts_.toasts.isEmpty());
    EXPECT_FALSE(anOverlayShows());
    nav_->popToViewController(screen_, false);
    drainEvents();

    // The flow screen goes while a status query is answered late.
    resetRow();
    if (custom) openCustom(); else openBaby();
    h_.service.scriptNext(Operation::TaskInfo, Reply::standard().delayed(200));
    VirtualTimeDriver d2 = driver(custom);
    QPointer<platform::ViewController> flow =
        custom ? static_cast<platform::ViewController*>(custom_) : static_cast<platform::ViewController*>(baby_);
    confirmOf(custom)->click();
    ASSERT_TRUE(d2.runUntilSeen([&] { return statusQueries() >= 1; }));
    const JobPoller* poller = &pollerOf(custom);
    Q_UNUSED(poller);
    nav_->popToViewController(screen_, false);
    drainEvents();
    EXPECT_TRUE(flow.isNull());
    // Nothing of the job is left to run or to show.
    VirtualTimeDriver after(time_.scheduler, [] { return false; });
    processEventsUntil([] { return false; }, 400);
    ASSERT_TRUE(after.runUntilIdle());
    EXPECT_TRUE(toasts_.toasts.isEmpty());
    EXPECT_TRUE(alerts_.alerts.isEmpty());
    EXPECT_EQ(resultOnStack(), nullptr);
    EXPECT_FALSE(anOverlayShows());
    EXPECT_EQ(nav_->topViewController(), screen_);
  }
}

TEST_F(GenerationFlows, CustomSwapWaitsForBothPhotosAndSendsTheTargetAsTemplateImage) {
  // One slot filled: disabled, without border.
  openCustom(false);
  const auto border = [&] {
    return custom_->confirmButton()->findChild<GradientLayerView*>(UIView::kGradientBorderName);
  };
  custom_->faceView()->setImage(photo(Qt::red));
  custom_->checkEnable();
  EXPECT_FALSE(custom_->confirmButton()->isEnabled());
  ASSERT_TRUE(border());
  EXPECT_FALSE(border()->colors && !border()->colors->isEmpty());
  custom_->targetView()->setImage(photo(Qt::green));
  custom_->checkEnable();
  EXPECT_TRUE(custom_->confirmButton()->isEnabled());
  ASSERT_TRUE(border()->colors);
  EXPECT_EQ(*border()->colors, UtilsStore::fadeWhiteColors());
  nav_->popToViewController(screen_, false);
  drainEvents();

  // A target handed in by the opener shows, but the swap waits for a face.
  const QImage target = photo(Qt::yellow, 150, 200);
  custom_ = new CustomizeSelectPhotoViewController;
  custom_->targetImage = target;
  nav_->pushViewController(custom_, false);
  drainEvents();
  ASSERT_TRUE(custom_->targetView()->hasImage());
  EXPECT_EQ(*custom_->targetView()->image(), target);
  EXPECT_FALSE(custom_->confirmButton()->isEnabled());
  custom_->onConfirm();
  drainEvents();
  EXPECT_EQ(creations(), 0);
  EXPECT_FALSE(anOverlayShows());

  custom_->faceView()->setImage(photo(Qt::red));
  custom_->checkEnable();
  VirtualTimeDriver d = driver(true);
  custom_->confirmButton()->click();
  // The result screen is pushed at creation, under the overlay, showing the target photo.
  ASSERT_TRUE(d.runUntilSeen([&] { return resultOnStack() != nullptr; }));
  EXPECT_EQ(custom_->resultVC(), resultOnStack());
  EXPECT_EQ(resultOnStack()->image(), target);
  EXPECT_TRUE(OverlayRecorder::isTopmost(custom_->loadingView()));
  ASSERT_TRUE(d.runUntil([&] { return !custom_->poller().isRunning(); }));

  const QJsonObject sent = h_.service.requests(Operation::TaskCreate).value(0).json();
  EXPECT_EQ(sent["api_type"].toString(), "face-swap");
  EXPECT_EQ(sent["template_source"].toInt(), 2);
  EXPECT_TRUE(sent.contains("template_image"));
  EXPECT_TRUE(sent.contains("swap_image"));
  EXPECT_FALSE(sent.contains("template_id"));
  ASSERT_EQ(statusQueries(), 2);
  EXPECT_EQ(custom_->monitorCount(), 1);
  for (const localservice::RecordedRequest& r : h_.service.requests(Operation::TaskInfo)) {
    EXPECT_EQ(r.json()["task_id"].toString(), h_.service.taskId(1));
    EXPECT_FALSE(r.json().contains("api_type"));
  }
  // The record keeps the result and, as its second picture, the target photo.
  ASSERT_EQ(historyCount(), 1);
  const auto record = ImageHistoryManager::shared().list[0];
  EXPECT_EQ(record->type, ResultType::faceSwap);
  const std::optional<QImage> second = ImageHistoryManager::shared().templateImage(record);
  ASSERT_TRUE(second);
  EXPECT_EQ(second->convertToFormat(QImage::Format_RGB32), target.convertToFormat(QImage::Format_RGB32));
  EXPECT_NE(resultOnStack()->image(), target);
}

TEST_F(GenerationFlows, CustomEntryPageLoopsItsMutedClipAndPausesInTheBackground) {
  platform::ScopedFakeVideoPlayers players;
  auto* page = new CustomizeViewController;
  nav_->pushViewController(page, false);
  drainEvents();
  platform::FakeVideoPlayer* player = players.last();
  ASSERT_TRUE(player);
  EXPECT_EQ(player->calls(), (QStringList{"muted true", "play"}));
  EXPECT_TRUE(player->isPlaying());
  // The clip fills the screen above the button.
  EXPECT_EQ(page->playerLayer()->geometry(), QRect(0, 0, page->view()->width(), page->confirmButton()->y()));

  player->clearCalls();
  player->finishPlaying();
  EXPECT_EQ(player->calls(), (QStringList{"seek 0", "play"}));
  player->clearCalls();
  auto& center = platform::NotificationCenter::defaultCenter();
  center.post(platform::Notifications::kDidEnterBackground);
  EXPECT_EQ(player->calls(), QStringList{"pause"});
  center.post(platform::Notifications::kWillEnterForeground);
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
  nav_->popToViewController(screen_, false);
  drainEvents();
  // The page is gone: its observers with it.
  player = nullptr;
  center.post(platform::Notifications::kWillEnterForeground);
  EXPECT_TRUE(players.last() == nullptr);
}

TEST_F(GenerationFlows, BabyFaceNeedsBothParentsAndAGenderInAnyOrder) {
  openBaby(false);
  EXPECT_FALSE(baby_->gender);
  for (platform::Button* b : {baby_->randomGenderButton(), baby_->boyGenderButton(), baby_->girlGenderButton()})
    EXPECT_FALSE(b->isSelected());
  EXPECT_FALSE(baby_->confirmButton()->isEnabled());
  nav_->popToViewController(screen_, false);
  drainEvents();

  enum Step { Mom, Dad, Boy };
  std::array<Step, 3> order{Mom, Dad, Boy};
  do {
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
        case Boy: baby_->boyGenderButton()->click(); break;
      }
      EXPECT_EQ(baby_->confirmButton()->isEnabled(), i == 2) << "after step " << i << " of " << order[0] << order[1]
                                                             << order[2];
    }
    nav_->popToViewController(screen_, false);
    drainEvents();
  } while (std::next_permutation(order.begin(), order.end()));

  openBaby(false);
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

TEST_F(GenerationFlows, BabyFaceSendsEachParentFromItsSlotAfterTheQuestionnaireTheFirstTime) {
  platform::UserDefaults::standard().set(kHasShowUserProfilePopup, false);
  openBaby(false);
  const QImage mom = photo(QColor(200, 0, 0), 90, 120);
  const QImage dad = photo(QColor(0, 0, 200), 120, 90);
  baby_->momPhotoView()->setImage(mom);
  baby_->dadPhotoView()->setImage(dad);
  baby_->onGender(baby_->boyGenderButton());
  VirtualTimeDriver d = driver(false);
  baby_->confirmButton()->click();
  drainEvents();
  // The questionnaire first; nothing is created until it closes.
  auto* sheet = qobject_cast<UserProfilePopupController*>(baby_->presentedViewController());
  ASSERT_TRUE(sheet);
  EXPECT_EQ(creations(), 0);
  sheet->onDismiss();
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
  ASSERT_FALSE(sentMom.isNull());
  ASSERT_FALSE(sentDad.isNull());
  EXPECT_GT(qRed(sentMom.pixel(5, 5)), 150);
  EXPECT_GT(qBlue(sentDad.pixel(5, 5)), 150);
  EXPECT_EQ(sentMom.size(), mom.size());
  EXPECT_EQ(sentDad.size(), dad.size());
  for (const localservice::RecordedRequest& r : h_.service.requests(Operation::TaskInfo))
    EXPECT_EQ(r.json()["api_type"].toString(), "ai-baby");
  GenerationResultViewController* result = resultOnStack();
  ASSERT_TRUE(result);
  EXPECT_EQ(result->type, ResultType::aiBaby);
  ASSERT_EQ(historyCount(), 1);
  EXPECT_EQ(ImageHistoryManager::shared().list[0]->type, ResultType::aiBaby);
  EXPECT_EQ(events("babygeb_page", "view").size(), 1);
}

// A slot tap: the picker with access, the question when not asked yet, the alert otherwise;
// the picked photo lands in the tapped slot.
TEST_F(GenerationFlows, ASlotTapOpensThePickerOnlyWithPhotoAccess) {
  QTemporaryDir authDir;
  ScopedShared<platform::MediaAuthorization, platform::MediaAuthorization> auth(authDir.filePath("privacy.json"));
  using Status = platform::AuthorizationStatus;
  struct Case {
    const char* what;
    Status status;
    std::optional<bool> answer;
    bool picker;
  };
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
    resetRow();
    auth.fake.setStatus(platform::MediaKind::Photos, c.status);
    auth.fake.setScriptedAnswerForTesting(c.answer);
    openCustom(false);
    UIView::zt_touchUpInSideViewAction(custom_->faceView());
    VirtualTimeDriver d(time_.scheduler, [] { return false; });
    ASSERT_TRUE(d.runUntilSeen([&] { return custom_->presentedViewController() || !alerts_.alerts.isEmpty(); }));
    EXPECT_EQ(events("customize_addface", "click").size(), 1);
    auto* picker = qobject_cast<ImagePickerViewController*>(custom_->presentedViewController());
    EXPECT_EQ(picker != nullptr, c.picker);
    EXPECT_EQ(alerts_.alerts.isEmpty(), c.picker);
    if (picker) {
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

TEST_F(GenerationFlows, AnAnswerOfPhotoAccessRunsTheBlockThenOpensThePickerInItsOwnStack) {
  using Status = platform::AuthorizationStatus;
  for (Status status : {Status::Authorized, Status::Denied, Status::Limited}) {
    SCOPED_TRACE(platform::authorizationStatusName(status).toStdString());
    alerts_.alerts.clear();
    int blocks = 0;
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
      EXPECT_EQ(picker->view()->mapTo(nav->view(), QPoint(0, 0)), QPoint(0, 0));
      EXPECT_EQ(picker->view()->height(), nav->view()->height());
      picker->didSelectedImage(photo(Qt::blue));
      EXPECT_EQ(handed.pixelColor(0, 0), QColor(Qt::blue));
      screen_->dismiss(false);
      drainEvents();
    } else {
      EXPECT_EQ(blocks, 0);
      EXPECT_FALSE(nav);
      EXPECT_EQ(alerts_.alerts.size(), 1);
      screen_->dismiss(false);
      drainEvents();
    }
  }
}

}  // namespace
