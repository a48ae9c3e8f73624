// The template face-swap and age-change flows driven through their screens, on virtual
// time against the in-process local service: each flow's own rules (what is sent, the
// template's favourite, the permission pattern, the questionnaire, the age the label
// shows). What the four flows share is in generation_flows_test.cpp.
#include <gtest/gtest.h>

#include <QJsonObject>
#include <QTemporaryDir>

#include <functional>

#include "Common/Controller/ZTNavgationViewController.h"
#include "Common/Extension/UIViewControllerExtension.h"
#include "Common/Extension/UIViewExtension.h"
#include "Common/Utils/FavoritesManager.h"
#include "Module/Custom/GenerationResultViewController.h"
#include "Module/Custom/View/CustomSwapSelectPhotoView.h"
#include "Module/SelectPhoto/ImagePickerViewController.h"
#include "Module/SelectPhoto/SelectPhotoViewController.h"
#include "Module/SelectPhoto/UIViewController+SelectPhoto.h"
#include "Module/SelectPhoto/UserProfilePopupController.h"
#include "Module/Vorlix/AIAgeChangerViewController.h"
#include "Module/Vorlix/AgePickerView.h"
#include "Module/Vorlix/View/AgeFlowView.h"
#include "platform/media/MediaAuthorization.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "support/FlowFixture.h"

namespace {

using localservice::Operation;

// Most tests here follow one path: open a screen with openTemplate() or openAge(), hand over a
// photo, let virtual time run until the job has ended, then read the requests the local service
// recorded, the events, the alerts and the screen stack. Tests that loop over rows call resetRow()
// before opening a screen and pop back to screen_ afterwards, so that one row's screens and counts
// do not reach the next.
class TemplateAgeFlows : public FlowFixture {};

TEST_F(TemplateAgeFlows, TemplateSwapSendsTheIdShowsTheTemplateFromCreationAndQueriesFirstAfterFourSeconds) {
  openTemplate(1234);
  VirtualTimeDriver d = driver(Flow::Template);
  // Read before confirm(), so the first delay is measured from the hand-over: with a start of
  // 10000 the two queries must come at 14000 and 17000.
  const qint64 start = time_.scheduler.monotonicMs();
  confirm(Flow::Template);
  // Stops as soon as the result screen is on the stack, while the job still runs. The template
  // picture and the loading view can only be checked in this window, since the picture must have
  // changed by the end.
  ASSERT_TRUE(d.runUntilSeen([&] { return resultOnStack() != nullptr; }));
  EXPECT_EQ(tpl_->resultVC(), resultOnStack());
  EXPECT_EQ(resultOnStack()->image(), templatePicture());
  EXPECT_EQ(resultOnStack()->size(), SizeType::size_3_4);
  EXPECT_TRUE(OverlayRecorder::isTopmost(tpl_->loadingView()));
  ASSERT_TRUE(d.runUntil([&] { return !tpl_->isJobRunning(); }));
  // Runs on after the job has ended, so a query sent too late would show up in the exact count of
  // two below.
  ASSERT_TRUE(d.runUntilIdle());

  const QJsonObject sent = h_.service.requests(Operation::TaskCreate).value(0).json();
  EXPECT_EQ(sent["api_type"].toString(), "face-swap");
  EXPECT_EQ(sent["template_id"].toVariant().toLongLong(), 1234);
  // The id alone stands for the template; its picture must not be sent along with it.
  EXPECT_FALSE(sent.contains("template_image"));
  // An ASSERT, because the next lines index both entries.
  ASSERT_EQ(queryTimes().size(), 2);
  EXPECT_EQ(queryTimes()[0] - start, 4000);
  EXPECT_EQ(queryTimes()[1] - queryTimes()[0], 3000);
  // Two queries but one monitor: the second query must come from the same monitor, not from a new
  // one.
  EXPECT_EQ(tpl_->monitorCount(), 1);
  for (const localservice::RecordedRequest& r : h_.service.requests(Operation::TaskInfo)) {
    EXPECT_TRUE(r.json().contains("task_id"));
    EXPECT_FALSE(r.json().contains("api_type"));
  }
  ASSERT_EQ(historyCount(), 1);
  EXPECT_EQ(ImageHistoryManager::shared().list[0]->type, ResultType::faceSwap);
  EXPECT_NE(resultOnStack()->image(), templatePicture());
}

TEST_F(TemplateAgeFlows, TemplateWithoutIdOrPictureDoesNothingAndTheFavouriteToggledTwiceLeavesTheStore) {
  QTemporaryDir favDir;
  // favDir is declared first and so destroyed last; the store goes out of scope while its
  // directory still exists.
  ScopedShared<FavoritesManager, FavoritesManager> favorites(favDir.filePath("fav"));
  struct Case {
    const char* what;
    std::optional<qint64> id;
    bool pictureIn;
  };
  for (const Case& c : {Case{"no id", std::nullopt, true}, Case{"picture not in", 7, false}}) {
    SCOPED_TRACE(c.what);
    resetRow();
    openTemplate(c.id, c.pictureIn);
    tpl_->btSelectPhoto()->click();
    tpl_->favoriteButton()->click();
    // Delivers what the two clicks may have queued, so the checks that nothing happened are not
    // merely made too early.
    drainEvents();
    EXPECT_EQ(tpl_->presentedViewController(), nullptr);
    EXPECT_TRUE(events("template_selectphoto", "click").isEmpty());
    EXPECT_TRUE(alerts_.alerts.isEmpty());
    // Only the row without an id says what the favourite must do. In the other row id 7 is known,
    // so nothing is claimed about the button there.
    if (!c.id) {
      EXPECT_FALSE(tpl_->favoriteButton()->isSelected());
      EXPECT_TRUE(FavoritesManager::shared().list.isEmpty());
    }
    nav_->popToViewController(screen_, false);
    drainEvents();
  }

  // A favourite already stored starts the button selected; two toggles bring both back.
  FavoritesManager::shared().add(5, std::nullopt, std::nullopt, std::nullopt);
  FavoritesManager::shared().add(42, std::nullopt, std::nullopt, std::nullopt);
  // The stored row has to come first: the second row gets its starting state by removing the 42
  // added above.
  for (bool stored : {true, false}) {
    SCOPED_TRACE(stored ? "stored" : "not stored");
    if (!stored) FavoritesManager::shared().remove(42);
    // The list is compared with its own earlier size, not a fixed number, because it holds other
    // entries too, such as 5. Toggling 42 twice must neither lose nor duplicate one.
    QList<qint64> before;
    for (const auto& fav : FavoritesManager::shared().list) before << fav->templateID;
    openTemplate(42);
    EXPECT_EQ(tpl_->favoriteButton()->isSelected(), stored);
    tpl_->favoriteButton()->click();
    EXPECT_NE(tpl_->favoriteButton()->isSelected(), stored);
    tpl_->favoriteButton()->click();
    EXPECT_EQ(tpl_->favoriteButton()->isSelected(), stored);
    QList<qint64> after;
    for (const auto& fav : FavoritesManager::shared().list) after << fav->templateID;
    EXPECT_EQ(after.contains(42), stored);
    EXPECT_EQ(after.size(), before.size());
    nav_->popToViewController(screen_, false);
    drainEvents();
  }
}

// Select photo by the photo-library permission: the picker in its own stack with access,
// the question when not asked yet, the alert otherwise; the event names the template id as text.
TEST_F(TemplateAgeFlows, TemplateSelectFollowsThePhotoPermission) {
  QTemporaryDir authDir;
  ScopedShared<platform::MediaAuthorization, platform::MediaAuthorization> auth(authDir.filePath("privacy.json"));
  using Status = platform::AuthorizationStatus;
  struct Case {
    const char* what;
    Status status;
    // The reply given to the permission question. Only the two NotDetermined rows have one.
    std::optional<bool> answer;
    // True expects the picker and no alert, false the alert and no picker.
    bool picker;
  };
  const Case cases[] = {
      {"authorised", Status::Authorized, std::nullopt, true},
      {"not asked, allowed", Status::NotDetermined, true, true},
      {"not asked, refused", Status::NotDetermined, false, false},
      {"denied", Status::Denied, std::nullopt, false},
      {"limited", Status::Limited, std::nullopt, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    resetRow();
    auth.fake.setStatus(platform::MediaKind::Photos, c.status);
    // Set in every row, empty ones included, so the refusal scripted for one row is not left
    // standing for the next.
    auth.fake.setScriptedAnswerForTesting(c.answer);
    openTemplate(9001);
    tpl_->btSelectPhoto()->click();
    VirtualTimeDriver d(time_.scheduler, [] { return false; });
    // Either outcome ends the wait, so all five rows can share it; the checks on nav and the
    // alerts then tell which one came. "denied", for example, stops on the alert with nav null.
    ASSERT_TRUE(d.runUntilSeen([&] {
      return dynamic_cast<ZTNavgationViewController*>(tpl_->presentedViewController()) || !alerts_.alerts.isEmpty();
    }));
    const QList<RecordedEvent> selected = events("template_selectphoto", "click");
    ASSERT_EQ(selected.size(), 1);
    // The type is checked apart from the value, because a QVariant holding the number 9001 would
    // also give "9001" from toString().
    EXPECT_EQ(selected[0].params.value("template_id").typeId(), QMetaType::QString);
    EXPECT_EQ(selected[0].params.value("template_id").toString(), "9001");
    EXPECT_EQ(selected[0].params.value("category").toString(), "cat7");
    auto* nav = dynamic_cast<ZTNavgationViewController*>(tpl_->presentedViewController());
    EXPECT_EQ(nav != nullptr, c.picker);
    EXPECT_EQ(alerts_.alerts.isEmpty(), c.picker);
    if (nav) {
      auto* picker = qobject_cast<ImagePickerViewController*>(nav->topViewController());
      ASSERT_TRUE(picker);
      // A copy, taken while the picker is still up: dismissing it may destroy the picker, and its
      // member could then no longer be called.
      const std::function<void(const QImage&)> handOver = picker->didSelectedImage;
      tpl_->dismiss(false);
      drainEvents();
      // The picker's hand-over starts the job.
      VirtualTimeDriver jd = driver(Flow::Template);
      handOver(photo(Qt::red));
      ASSERT_TRUE(jd.runUntil([&] { return !tpl_->isJobRunning(); }));
      EXPECT_EQ(creations(), 1);
    } else if (tpl_->presentedViewController()) {
      tpl_->dismiss(false);
    }
    nav_->popToViewController(screen_, false);
    drainEvents();
  }
}

// The first photo opens the questionnaire; the job starts when it closes. A second
// hand-over meanwhile is not a second job.
TEST_F(TemplateAgeFlows, QuestionnaireFirstThenTheJob) {
  for (Flow f : {Flow::Template, Flow::Age}) {
    SCOPED_TRACE(flowName(f));
    resetRow();
    // Marks the questionnaire as not yet shown. This has to be done before the hand-over, which is
    // when the first photo would open it.
    platform::UserDefaults::standard().set(kHasShowUserProfilePopup, false);
    if (f == Flow::Template) openTemplate(); else openAge();
    VirtualTimeDriver d = driver(f);
    confirm(f);
    drainEvents();
    // The second hand-over, made while the questionnaire is up. It must neither start a job now
    // nor leave a second one waiting for the close.
    confirm(f);
    drainEvents();
    auto* sheet = qobject_cast<UserProfilePopupController*>(screenOf(f)->presentedViewController());
    ASSERT_TRUE(sheet);
    EXPECT_EQ(creations(), 0);
    sheet->onDismiss();
    // Both halves are needed: the poller is also idle before any job exists, so that half alone
    // could be true before the creation was sent.
    ASSERT_TRUE(d.runUntil([&] { return !pollerOf(f).isRunning() && creations() == 1; }));
    // Lets a late second creation arrive before the count is taken again.
    ASSERT_TRUE(d.runUntilIdle());
    EXPECT_EQ(creations(), 1);
    EXPECT_NE(resultOnStack(), nullptr);
    nav_->popToViewController(screen_, false);
    drainEvents();
  }
}

TEST_F(TemplateAgeFlows, AgeSendsWhatItsLabelShowsOrDefaultForTheAgeFlow) {
  struct Case {
    const char* what;
    bool ageFlow;
    int steps;  // taps on plus
    // The two differ only in the age flow, where the request says "default" and the event carries
    // an empty age.
    QString sent, eventAge;
  };
  const Case cases[] = {
      {"untouched", false, 0, "65", "65"},
      {"one up", false, 1, "70", "70"},
      {"age flow", true, 1, "default", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    resetRow();
    openAge();
    EXPECT_EQ(events("agechanger_page", "view").size(), 1);
    // One tap moves the age by five, from 65 to 70. The age flow row taps as well, to show that a
    // picked age is not sent once that flow is selected.
    for (int i = 0; i < c.steps; ++i) age_->agePickerView()->onAdd();
    VirtualTimeDriver ruler(time_.scheduler, [] { return false; });
    // Whatever the taps scheduled is finished before the label is read and the photo handed over.
    ASSERT_TRUE(ruler.runUntilIdle());
    if (c.ageFlow) age_->ageFlowView()->click();
    EXPECT_EQ(age_->ageFlowView()->isSelected(), c.ageFlow);
    // In the age flow the expected value is "default", which is not an age the label could be
    // compared with.
    if (!c.ageFlow) {
      EXPECT_EQ(age_->agePickerView()->ageLabel()->text(), c.sent);
    }
    ASSERT_TRUE(confirmAndFinish(Flow::Age) || resultOnStack());
    const QJsonObject sent = h_.service.requests(Operation::TaskCreate).value(0).json();
    EXPECT_EQ(sent["target_age"].toString(), c.sent);
    EXPECT_EQ(sent["api_type"].toString(), "ai-ageify");
    const QList<RecordedEvent> tapped = events("agechanger_btn_generator", "click");
    ASSERT_EQ(tapped.size(), 1);
    EXPECT_EQ(tapped[0].params.value("age").toString(), c.eventAge);
    ASSERT_NE(resultOnStack(), nullptr);
    EXPECT_EQ(resultOnStack()->type, ResultType::ageChanger);
    nav_->popToViewController(screen_, false);
    drainEvents();
  }
}

// The slot: no photo, no job; each picked photo replaces the last and the button stays on.
TEST_F(TemplateAgeFlows, AgeSlotTakesEachPickedPhotoAndTheButtonStaysEnabled) {
  QTemporaryDir authDir;
  ScopedShared<platform::MediaAuthorization, platform::MediaAuthorization> auth(authDir.filePath("privacy.json"));
  auth.fake.setStatus(platform::MediaKind::Photos, platform::AuthorizationStatus::Authorized);
  openAge(false);
  EXPECT_FALSE(age_->confirmButton()->isEnabled());
  // Called directly, past the disabled button, so the handler itself is seen to start no job
  // without a photo.
  age_->onConfirm();
  drainEvents();
  EXPECT_EQ(creations(), 0);
  EXPECT_FALSE(anOverlayShows());
  // Two different colours, so the second pass proves a replacement: with the same one twice, a
  // slot that kept its first photo would pass too.
  for (QColor color : {QColor(Qt::red), QColor(Qt::blue)}) {
    UIView::zt_touchUpInSideViewAction(age_->selectPhotoView());
    VirtualTimeDriver d(time_.scheduler, [] { return false; });
    ASSERT_TRUE(d.runUntilSeen([&] { return age_->presentedViewController() != nullptr; }));
    // Here the picker is presented itself, not inside a navigation controller as on the template
    // screen.
    auto* picker = qobject_cast<ImagePickerViewController*>(age_->presentedViewController());
    ASSERT_TRUE(picker);
    picker->didSelectedImage(photo(color));
    ASSERT_TRUE(age_->selectPhotoView()->hasImage());
    EXPECT_EQ(age_->selectPhotoView()->image()->pixelColor(0, 0), color);
    EXPECT_TRUE(age_->confirmButton()->isEnabled());
    age_->dismiss(false);
    drainEvents();
  }
  EXPECT_EQ(events("selectphoto", "click").size(), 2);
}

}  // namespace
