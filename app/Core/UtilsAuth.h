#pragma once
// Around the platform's permission prompts: the alert that sends a user who refused camera
// access to the application's page of the system settings.

namespace platform {
class ViewController;
}

namespace UtilsAuth {

// Presents the camera-access alert on `presenter` at once ("cancel", and "go_to_settings",
// which opens the settings page). Main thread.
void showCameraAuthAlert(platform::ViewController* presenter);

}  // namespace UtilsAuth
