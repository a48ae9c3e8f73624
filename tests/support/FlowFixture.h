/*
 * Opens each generation flow's screen on the navigation stack, fills in its choices, confirms it
 * and runs virtual time until the job is over. The open methods remember their screen, and
 * confirm, pollerOf and choicesKept work on that one, so a flow must be opened before it is used.
 * Progress is judged from outside the screens: by the requests the local service received, the
 * alerts and toasts recorded, and the navigation stack.
 */
#pragma once
// The four generation flows driven through their screens over a JobFixture: each screen
// opened above the job screen with its choices made, confirmed as a user does (the
// template flow's confirm is the picker's hand-over), and followed to its job's end. The
// questionnaire was seen before, unless a test says otherwise.

#include <QPointer>

#include <optional>

#include "Module/Baby/BabyFaceViewController.h"
#include "Module/Custom/CustomizeSelectPhotoViewController.h"
#include "Module/Custom/GenerationResultViewController.h"
#include "Module/Custom/View/CustomSwapSelectPhotoView.h"
#include "Module/SelectPhoto/SelectPhotoViewController.h"
#include "Module/SelectPhoto/UIViewController+SelectPhoto.h"
#include "Module/Vorlix/AIAgeChangerViewController.h"
#include "Module/Vorlix/AgePickerView.h"
#include "Module/Vorlix/View/AgeFlowView.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "support/JobFixture.h"

// The switches over this enum have no default, so a new flow needs its own case in each of them,
// from flowName to choicesKept.
enum class Flow { Custom, Baby, Template, Age };

inline const char* flowName(Flow f) {
  switch (f) {
    case Flow::Custom: return "Custom";
    case Flow::Baby: return "Baby";
    case Flow::Template: return "Template";
    case Flow::Age: return "Age";
  }
  return "";
}
// Test names and failure messages name the flow.
inline void PrintTo(Flow f, std::ostream* os) { *os << flowName(f); }

class FlowFixture : public JobFixture {
 protected:
  void SetUp() override {
    JobFixture::SetUp();
    platform::UserDefaults::standard().set(kHasShowUserProfilePopup, true);
    h_.service.setJobFinishAfter(1);
  }

  CustomizeSelectPhotoViewController* openCustom(bool chosen = true) {
    custom_ = new CustomizeSelectPhotoViewController;
    push(custom_);
    if (chosen) {
      custom_->targetView()->setImage(photo(Qt::green, 120, 160));
      custom_->faceView()->setImage(photo(Qt::red));
      // The pictures are set straight on the views, so the screen is told by hand to look at its
      // choices again. With chosen false none of this happens and the screen stays as it opened.
      custom_->checkEnable();
    }
    return custom_;
  }
  BabyFaceViewController* openBaby(bool chosen = true) {
    baby_ = new BabyFaceViewController;
    push(baby_);
    if (chosen) {
      baby_->momPhotoView()->setImage(photo(Qt::red));
      baby_->dadPhotoView()->setImage(photo(Qt::blue));
      // choicesKept looks for the girl choice, so the two must change together.
      baby_->onGender(baby_->girlGenderButton());
    }
    return baby_;
  }
  // The template screen with a template whose picture is in (set by hand: no loading).
  SelectPhotoViewController* openTemplate(std::optional<qint64> id = 42, bool pictureIn = true) {
    tpl_ = new SelectPhotoViewController;
    ArtItemBean bean;
    bean.id = id;
    bean.categoryID = QStringLiteral("cat7");
    // The bean and the size are set before push asks for the view, the picture only afterwards. An
    // id of nullopt opens the screen with a template that has no id.
    tpl_->artItemBean = bean;
    tpl_->size = SizeType::size_3_4;
    push(tpl_);
    if (pictureIn) tpl_->ivMain()->setImage(templatePicture());
    return tpl_;
  }
  AIAgeChangerViewController* openAge(bool chosen = true) {
    age_ = new AIAgeChangerViewController;
    push(age_);
    if (chosen) {
      age_->selectPhotoView()->setImage(photo(Qt::red));
      age_->checkEnable();
    }
    return age_;
  }
  platform::ViewController* open(Flow f) {
    switch (f) {
      case Flow::Custom: return openCustom();
      case Flow::Baby: return openBaby();
      case Flow::Template: return openTemplate();
      case Flow::Age: return openAge();
    }
    return nullptr;
  }
  static QImage templatePicture() { return photo(Qt::darkMagenta, 120, 160); }

  // Gives the screen last opened for the flow, or null once it is deleted, since the members are
  // QPointers.
  platform::ViewController* screenOf(Flow f) const {
    switch (f) {
      case Flow::Custom: return custom_;
      case Flow::Baby: return baby_;
      case Flow::Template: return tpl_;
      case Flow::Age: return age_;
    }
    return nullptr;
  }
  // The age flow's jobs run on the shared runner.
  const JobPoller& pollerOf(Flow f) const {
    // Except for the age flow, this reads through the screen, which must still be alive.
    switch (f) {
      case Flow::Custom: return custom_->poller();
      case Flow::Baby: return baby_->poller();
      case Flow::Template: return tpl_->poller();
      case Flow::Age: break;
    }
    return TaskProcessor::shared();
  }
  void confirm(Flow f) {
    switch (f) {
      case Flow::Custom: custom_->confirmButton()->click(); break;
      case Flow::Baby: baby_->confirmButton()->click(); break;
      case Flow::Template: tpl_->onPhotoPicked(photo(Qt::red)); break;
      case Flow::Age: age_->confirmButton()->click(); break;
    }
  }
  VirtualTimeDriver driver(Flow f) {
    // The poller is looked up once and kept by address, so for the flows that own their poller the
    // screen must outlive the driver.
    const JobPoller* p = &pollerOf(f);
    return VirtualTimeDriver(time_.scheduler, [p] { return p->isAwaitingService(); });
  }
  // The flow's choices are still made (and its button still enabled).
  bool choicesKept(Flow f) {
    switch (f) {
      case Flow::Custom:
        return custom_->targetView()->hasImage() && custom_->faceView()->hasImage() &&
               custom_->confirmButton()->isEnabled();
      case Flow::Baby:
        return baby_->momPhotoView()->hasImage() && baby_->dadPhotoView()->hasImage() &&
               baby_->gender == API::TaskCreateGender::girl && baby_->girlGenderButton()->isSelected() &&
               baby_->confirmButton()->isEnabled();
      case Flow::Template:
        // The photo handed over by confirm is not part of this check; only the template, the size
        // and the template picture are.
        return tpl_->artItemBean && tpl_->size == SizeType::size_3_4 && !tpl_->ivMain()->image().isNull();
      case Flow::Age:
        // openAge never picks an age, so 65 is the value the picker holds when left alone.
        return age_->selectPhotoView()->hasImage() && age_->confirmButton()->isEnabled() &&
               age_->agePickerView()->currentAge() == 65 && !age_->ageFlowView()->isSelected();
    }
    return false;
  }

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
  int statusQueries() const { return int(h_.service.requests(localservice::Operation::TaskInfo).size()); }
  int creations() const { return int(h_.service.requests(localservice::Operation::TaskCreate).size()); }
  int historyCount() const { return int(ImageHistoryManager::shared().list.size()); }

  // Confirms and follows the job to its end; true when a result screen was up at some point.
  bool confirmAndFinish(Flow f) {
    // The driver is made before the confirm, while the screen that owns the poller is sure to be
    // there.
    VirtualTimeDriver d = driver(f);
    confirm(f);
    bool sawResult = false;
    EXPECT_TRUE(d.runUntilSeen([&] {
      // Remembered across checks, because a result screen may be gone again by the time the job
      // has ended.
      sawResult = sawResult || resultOnStack();
      // A poller that is not running could also mean that nothing has started yet, so a trace of
      // the confirm is needed too: a creation request, an alert or a toast. One creation alone
      // gives 1 + 0 + 0 > 0. The counts are not reset here, so after an earlier job in the same
      // test the sum may be positive from the start.
      return !pollerOf(f).isRunning() &&
             creations() + int(!alerts_.alerts.isEmpty()) + int(!toasts_.toasts.isEmpty()) > 0;
    }));
    EXPECT_TRUE(d.runUntilIdle());
    return sawResult;
  }

  QPointer<CustomizeSelectPhotoViewController> custom_;
  QPointer<BabyFaceViewController> baby_;
  QPointer<SelectPhotoViewController> tpl_;
  QPointer<AIAgeChangerViewController> age_;

 private:
  void push(platform::ViewController* vc) {
    nav_->pushViewController(vc, false);
    // Asking for the view makes the screen build it now, so the open methods can reach its
    // subviews as soon as push returns.
    vc->view();
    drainEvents();
  }
};
