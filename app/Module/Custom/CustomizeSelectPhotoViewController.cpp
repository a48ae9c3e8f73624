/*
 * Collects a target photo and a face photo and starts a face swap job with them. Both slots report
 * to checkEnable, which turns the confirm button on once each holds an image. Confirming goes
 * through the profile popup to startJob, which hands the images to the poller with this screen as
 * its delegate. The views are made on first access, and viewDidLoad must have made them before the
 * layout, loading and enabling code can use the fields directly.
 */
#include "Module/Custom/CustomizeSelectPhotoViewController.h"

#include <algorithm>

#include "Common/Extension/UIViewControllerExtension.h"
#include "Common/View/LoadingView.h"
#include "Core/FeatureLog.h"
#include "Core/Localized.h"
#include "Core/UtilsStore.h"
#include "Module/Custom/View/CustomSwapSelectPhotoView.h"
#include "Module/Custom/View/GenerateButton.h"
#include "Module/SelectPhoto/UIViewController+SelectPhoto.h"
#include "platform/ui/Button.h"

CustomizeSelectPhotoViewController::CustomizeSelectPhotoViewController(QObject* parent)
    : ZTBaseViewController(parent), poller_(JobPolicy::customSwap()) {}

CustomizeSelectPhotoViewController::~CustomizeSelectPhotoViewController() = default;

CustomSwapSelectPhotoView* CustomizeSelectPhotoViewController::targetView() {
  // Made once and then reused; view() is the Qt parent, so it deletes the slot.
  if (!targetView_) {
    targetView_ = new CustomSwapSelectPhotoView(localized(QStringLiteral("tap_to_add_target_photo")), view());
    targetView_->setTapToPick(
        this, [] { FeatureLog::log(FeatureEvent::customize_addtarget, FeatureAction::click); },
        [this] { checkEnable(); });
  }
  return targetView_;
}

CustomSwapSelectPhotoView* CustomizeSelectPhotoViewController::faceView() {
  if (!faceView_) {
    faceView_ = new CustomSwapSelectPhotoView(localized(QStringLiteral("tap_to_add_face_photo")), view());
    faceView_->setTapToPick(
        this, [] { FeatureLog::log(FeatureEvent::customize_addface, FeatureAction::click); },
        [this] { checkEnable(); });
  }
  return faceView_;
}

platform::Button* CustomizeSelectPhotoViewController::confirmButton() {
  if (!confirmButton_) {
    confirmButton_ = GenerateButton::make(localized(QStringLiteral("swap_face")));
    confirmButton_->setParent(view());
    confirmButton_->setEnabled(false);
    connect(confirmButton_, &QAbstractButton::clicked, this, [this] { onConfirm(); });
  }
  return confirmButton_;
}

void CustomizeSelectPhotoViewController::viewDidLoad() {
  ZTBaseViewController::viewDidLoad();
  QWidget* v = view();
  loadingView_ = new LoadingView(v);
  // Going back from the overlay lets the job go: the screen leaves as its Back button leaves it.
  loadingView_->closeHandler = [this] {
    hideLoading();
    poller_.letGo(this);
    onBack();
  };
  titleButton_ = makeTitleButton(localized(QStringLiteral("select_photo")));
  titleButton_->setParent(v);
  connect(titleButton_, &QAbstractButton::clicked, this, [this] { onBack(); });
  // Besides showing the widgets, which Qt keeps hidden when they are added to a visible parent,
  // this line makes the slots and the button through their accessors, so it has to come before the
  // layout below.
  for (QWidget* w : std::initializer_list<QWidget*>{titleButton_, targetView(), faceView(), confirmButton()}) w->show();
  targetView()->setImage(targetImage);
  viewDidLayoutSubviews();
}

void CustomizeSelectPhotoViewController::viewDidLayoutSubviews() {
  ZTBaseViewController::viewDidLayoutSubviews();
  // A layout pass may come before viewDidLoad has built the views. The button is the last one made
  // there, so once it exists the title and both slots do too.
  if (!confirmButton_) return;
  const int w = view()->width();
  const int h = view()->height();
  layoutTitleButton(titleButton_, view());
  const int buttonBottom = h - 10 - int(UtilsStore::bottomExtraHeight());
  confirmButton_->setGeometry(20, buttonBottom - GenerateButton::kHeight, std::max(0, w - 40), GenerateButton::kHeight);
  // The two slots share the height between the title bar and the button.
  const int top = int(UtilsStore::topBarHeight()) + 15;
  // Keeps 40 between the slots and 25 above the button. With top at 100 and the button at 700,
  // (700 - 25 - 40 - 100) / 2 gives 267: the slots cover 100 to 367 and 407 to 674. A view too
  // short for this gets slots of height 0, not a negative one.
  const int slotHeight = std::max(0, (confirmButton_->y() - 25 - 40 - top) / 2);
  targetView_->setGeometry(20, top, std::max(0, w - 40), slotHeight);
  faceView_->setGeometry(20, top + slotHeight + 40, std::max(0, w - 40), slotHeight);
}

void CustomizeSelectPhotoViewController::showLoading() {
  // The overlay stays hidden unless both photos are there.
  if (loadingView_ && targetView_->hasImage() && faceView_->hasImage()) loadingView_->show();
}

void CustomizeSelectPhotoViewController::hideLoading() {
  if (loadingView_) loadingView_->hide();
}

void CustomizeSelectPhotoViewController::checkEnable() {
  if (!confirmButton_) return;
  GenerateButton::setEnabled(confirmButton_, targetView_->hasImage() && faceView_->hasImage());
}

// The leading colons reach the global function, which this method's own name would otherwise hide.
void CustomizeSelectPhotoViewController::onBack() {
  ::onBack(this);
  FeatureLog::log(FeatureEvent::customize_back, FeatureAction::click);
}

void CustomizeSelectPhotoViewController::onConfirm() {
  FeatureLog::log(FeatureEvent::customize_swapface, FeatureAction::click);
  // The job is handed over as a callback, so startJob tests the slots again and does not rely on
  // the button having been enabled.
  showUserProfilePopupIfNeeded(this, [this] { startJob(); });
}

void CustomizeSelectPhotoViewController::startJob() {
  if (!targetView_ || !faceView_ || !targetView_->hasImage() || !faceView_->hasImage()) return;
  // A second confirm while the job runs is not a second job.
  if (poller_.isRunning()) return;
  // Set only after the running check above, so a job in progress keeps its type and count.
  poller_.setDelegate(this);
  poller_.type = API::TaskCreateType::faceSwap;
  poller_.monitorCount = 0;
  const QImage target = *targetView_->image();
  // The face goes second and the target fourth and last. Mind this order: both are plain images,
  // so their types do not tell them apart.
  poller_.upload(API::TaskCreateType::faceSwap, *faceView_->image(), std::nullopt, target, std::nullopt,
                 std::nullopt, target);
}
