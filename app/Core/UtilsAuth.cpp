/*
 * Builds a two-button alert and presents it; the settings page opens later, from the second
 * button's handler.
 */
#include "Core/UtilsAuth.h"

#include "Core/Localized.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/URLOpener.h"

namespace UtilsAuth {

void showCameraAuthAlert(platform::ViewController* presenter) {
  // Tested before the alert is allocated, so a null presenter leaves nothing behind to free.
  if (!presenter) return;
  using platform::AlertActionStyle;
  auto* alert = new platform::AlertController(localized(QStringLiteral("camera_auth_alert_title")),
                                              localized(QStringLiteral("camera_auth_alert_msg")));
  // The empty handler means this button runs no code of its own.
  alert->addAction({localized(QStringLiteral("cancel")), AlertActionStyle::Cancel, {}});
  alert->addAction({localized(QStringLiteral("go_to_settings")), AlertActionStyle::Default,
                    [] { platform::URLOpener::shared().open(platform::URLOpener::openSettingsURL()); }});
  presenter->present(alert, true);
}

}  // namespace UtilsAuth
