#pragma once
// Around the platform's photo and camera prompts: asking for photo-library access, and the
// alerts that send a user who refused access to the application's page of the settings.
//
// Screens ask in one pattern: access granted goes on; not asked yet calls
// requestPhotoAccessDeferred with a handler that goes on once access is given; any other
// status shows showPhotoAuthAlert. The handler runs on the platform's answering thread (not
// the main thread): a handler that touches views moves to the main queue itself.

#include <functional>

#include "platform/media/MediaAuthorization.h"

namespace platform {
class AlertController;
class ViewController;
}  // namespace platform

namespace UtilsAuth {

using AuthHandler = std::function<void(platform::AuthorizationStatus)>;

// 0.1 seconds later, on the main queue, requestPhotoAccess(handler).
void requestPhotoAccessDeferred(AuthHandler handler = {});
// Asks the platform for photo-library access at the read-and-write level; the handler (if
// any) gets the answer on the thread the platform answers on.
void requestPhotoAccess(AuthHandler handler = {});
// Presents the photo-access alert on `presenter`, always from the main queue (never at once,
// and not at all once `presenter` is gone).
void showPhotoAuthAlert(platform::ViewController* presenter);
// Presents the camera-access alert on `presenter` at once (main thread).
void showCameraAuthAlert(platform::ViewController* presenter);

// The access alert: title, message, then "cancel" (cancel style, no action) and
// "go_to_settings" (opens the application's settings page).
platform::AlertController* makeAccessAlert(const QString& titleKey, const QString& messageKey);

}  // namespace UtilsAuth
