#include "Module/SelectPhoto/UIViewController+SelectPhoto.h"

#include <QPointer>

#include "Common/Controller/ZTNavgationViewController.h"
#include "Common/Extension/UIViewControllerExtension.h"
#include "Common/Utils/UtilsAuth.h"
#include "Core/UtilsStore.h"
#include "Module/SelectPhoto/ImagePickerViewController.h"
#include "Module/SelectPhoto/UserProfilePopupController.h"
#include "platform/foundation/Bound.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/UserDefaults.h"

void showUserProfilePopupIfNeeded(platform::ViewController* vc, std::function<void()> continuation) {
  if (!vc) return;
  // The questionnaire on screen (being presented, shown or leaving): its continuation is
  // the one that runs.
  static QPointer<UserProfilePopupController> shown;
  if (shown && shown->presentingViewController()) return;
  if (UtilsStore::getBool(kHasShowUserProfilePopup, false)) {
    if (continuation) continuation();
    return;
  }
  auto* popup = new UserProfilePopupController;
  if (continuation) popup->onDismissHandler = platform::bound(vc, std::move(continuation));
  vc->present(popup, true);
  if (!popup->presentingViewController()) {
    // Refused (the screen presents something else): the job must not be lost with the
    // sheet, so it starts now and the questionnaire waits for the next job.
    std::function<void()> job = std::move(popup->onDismissHandler);
    popup->onDismissHandler = nullptr;
    if (job) job();
    return;
  }
  shown = popup;
  platform::UserDefaults& defaults = platform::UserDefaults::standard();
  defaults.set(kHasShowUserProfilePopup, true);
  defaults.synchronize();
}

namespace {

// The picker as a sheet of its own, handing its photo to `didSelectedImage` while `vc` lives.
ImagePickerViewController* makePicker(platform::ViewController* vc,
                                      std::function<void(const QImage&)> didSelectedImage) {
  auto* picker = new ImagePickerViewController;
  picker->didSelectedImage = platform::bound(vc, [handler = std::move(didSelectedImage)](const QImage& photo) {
    if (handler) handler(photo);
  });
  return picker;
}

}  // namespace

void onPhotoAuthStatusOpenPicker(platform::ViewController* vc, platform::AuthorizationStatus status,
                                 std::function<void()> block, std::function<void(const QImage&)> didSelectedImage) {
  if (!vc) return;
  platform::Dispatch::main(vc, [vc, status, block = std::move(block), handler = std::move(didSelectedImage)]() mutable {
    if (status != platform::AuthorizationStatus::Authorized) {
      UtilsAuth::showPhotoAuthAlert(vc);
      return;
    }
    // What runs first may take the screen down; the picker then stays away.
    auto present = platform::bound(vc, [vc, handler = std::move(handler)]() mutable {
      ImagePickerViewController* picker = makePicker(vc, std::move(handler));
      auto* nav = new ZTNavgationViewController(picker);
      nav->setTransitioningDelegate(&picker->customTransitioningDelegate);
      nav->setModalPresentationStyle(platform::ModalPresentationStyle::Custom);
      vc->present(nav, true);
    });
    if (block) block();
    present();
  });
}

void pickPhoto(platform::ViewController* vc, std::function<void(const QImage&)> didSelectedImage) {
  if (!vc) return;
  switch (platform::MediaAuthorization::shared().status(platform::MediaKind::Photos)) {
    case platform::AuthorizationStatus::Authorized:
      vc->present(makePicker(vc, std::move(didSelectedImage)), true);
      break;
    case platform::AuthorizationStatus::NotDetermined: {
      // The answer comes on the platform's thread; the screen is looked at only on the main
      // thread, and only while it lives.
      const platform::BoundContext context(vc);
      UtilsAuth::requestPhotoAccessDeferred(
          [context, vc, handler = std::move(didSelectedImage)](platform::AuthorizationStatus status) {
            platform::Dispatch::main(context, [vc, status, handler] {
              onPhotoAuthStatus(vc, status, [vc, handler] { vc->present(makePicker(vc, handler), true); });
            });
          });
      break;
    }
    default:
      UtilsAuth::showPhotoAuthAlert(vc);
      break;
  }
}
