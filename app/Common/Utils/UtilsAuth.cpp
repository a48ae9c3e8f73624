/*
 * Asks for photo-library access and builds the alerts that lead to the settings. The deferred
 * request waits on a timer and then takes the same path as the direct one, which passes the
 * platform's status to the handler. Both alert functions share one two-button alert and differ in
 * their texts and timing.
 */
#include "Common/Utils/UtilsAuth.h"

#include <QPointer>

#include "Core/Localized.h"
#include "platform/foundation/Dispatch.h"
#include "platform/media/PhotoLibrary.h"
#include "platform/ui/AlertController.h"
#include "platform/services/URLOpener.h"

namespace UtilsAuth {

namespace {
constexpr qint64 kDeferMs = 100;
}  // namespace

void requestPhotoAccessDeferred(AuthHandler handler) {
  platform::Dispatch::after(kDeferMs, [handler = std::move(handler)] { requestPhotoAccess(handler); });
}

void requestPhotoAccess(AuthHandler handler) {
  platform::PhotoLibrary::requestAuthorization([handler = std::move(handler)](platform::AuthorizationStatus status) {
    // The handler is empty by default, and calling an empty std::function throws.
    if (handler) handler(status);
  });
}

platform::AlertController* makeAccessAlert(const QString& titleKey, const QString& messageKey) {
  auto* alert = new platform::AlertController(localized(titleKey), localized(messageKey));
  alert->addAction({localized(QStringLiteral("cancel")), platform::AlertActionStyle::Cancel, {}});
  alert->addAction({localized(QStringLiteral("go_to_settings")), platform::AlertActionStyle::Default,
                    [] { platform::URLOpener::shared().open(platform::URLOpener::openSettingsURL()); }});
  return alert;
}

void showPhotoAuthAlert(platform::ViewController* presenter) {
  if (!presenter) return;
  // The queued call may outlive the screen, and the pointer then reads null. The alert is built
  // only after that check, so none is created without a presenter.
  QPointer<platform::ViewController> target(presenter);
  platform::Dispatch::main(presenter, [target] {
    if (!target) return;
    target->present(makeAccessAlert(QStringLiteral("photo_auth_alert_title"), QStringLiteral("photo_auth_alert_msg")),
                    true);
  });
}

void showCameraAuthAlert(platform::ViewController* presenter) {
  if (!presenter) return;
  presenter->present(
      makeAccessAlert(QStringLiteral("camera_auth_alert_title"), QStringLiteral("camera_auth_alert_msg")), true);
}

}  // namespace UtilsAuth
