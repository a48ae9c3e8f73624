#pragma once
// Window, top-screen and device-model helpers used all over the application.

#include <QString>

namespace platform {
class ViewController;
class Window;
}  // namespace platform

// The window to present on: the first window of the first connected window scene, else
// the key window. Never creates one: with no window at all it returns nullptr, and callers
// then present nothing.
platform::Window* currentWindow();

// The screen on top of `vc`: what it presents, else a navigation controller's visible
// screen, else a tab bar controller's selected screen, followed to the end; `vc` itself
// when nothing is on top. nullptr stays nullptr.
platform::ViewController* topViewController(platform::ViewController* vc);

// The run-time class name the log shows for a screen: the application's own classes
// qualified by the module name ("Pellora.IndexViewController"), the platform's plain.
QString runtimeClassName(const platform::ViewController* vc);

// The marketing name of the device, from the kernel's machine identifier; an identifier
// the table does not know is returned as it is. Safe on any thread.
QString deviceModelName();

// The table lookup behind deviceModelName (exact, case-sensitive, first match wins).
QString deviceModelName(const QString& identifier);

// The identifier text of a machine field: every non-zero byte in order (zero bytes are
// skipped, not taken as the end).
QString deviceIdentifierFromMachineField(const char* field, int size);
