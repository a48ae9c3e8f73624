/*
 * Finds where to present and what to call things in the log. currentWindow picks a window from the
 * scenes and topViewController walks from a screen to the one the user sees; neither keeps any
 * state. The device name comes in three steps: the kernel's machine field is turned into an
 * identifier, the identifier is looked up in a fixed table, and an unknown one passes through
 * unchanged.
 */
#include "Core/UtilsWindow.h"

#include <sys/utsname.h>

#include <initializer_list>

#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

platform::Window* currentWindow() {
  // Without an application object the scenes are skipped and the key window alone decides.
  if (platform::Application* app = platform::Application::shared()) {
    for (platform::Scene* scene : app->connectedScenes()) {
      if (!scene->isWindowScene()) continue;
      // Only the first window scene counts, as on the phone.
      const QList<platform::Window*> windows = scene->windows();
      if (!windows.isEmpty()) return windows.first();
      // Leaves the loop, not the function: a first window scene without windows sends the search
      // to the key window, and later scenes are not tried.
      break;
    }
  }
  return platform::Window::keyWindow();
}

// Goes one level down per pass until no rule applies. For a tab bar whose selected navigation
// controller shows a screen that presents an alert, the steps are tab bar, navigation controller,
// screen, alert, and the alert is returned.
platform::ViewController* topViewController(platform::ViewController* vc) {
  while (vc) {
    // Tested before the container rules, because a presented screen covers the container that
    // presents it, whatever that container shows inside.
    if (platform::ViewController* presented = vc->presentedViewController()) {
      vc = presented;
      continue;
    }
    if (auto* nav = qobject_cast<platform::NavigationController*>(vc)) {
      platform::ViewController* visible = nav->visibleViewController();
      // The comparison with vc prevents an endless loop should a navigation controller report
      // itself as visible. With no visible screen, control falls through and the navigation
      // controller itself is the result.
      if (visible && visible != vc) {
        vc = visible;
        continue;
      }
    }
    if (auto* tabs = qobject_cast<platform::TabBarController*>(vc)) {
      if (platform::ViewController* selected = tabs->selectedViewController()) {
        vc = selected;
        continue;
      }
    }
    break;
  }
  return vc;
}

namespace {

// One marketing name with the identifiers that share it. The list only refers to its array, which
// lives as long as the static table does.
struct ModelRow {
  std::initializer_list<const char*> identifiers;
  const char* name;
};

// In lookup order; the first match wins.
const ModelRow kModels[] = {
    {{"iPod1,1"}, "iPod Touch 1G"},
    {{"iPod2,1"}, "iPod Touch 2G"},
    {{"iPod3,1"}, "iPod Touch 3G"},
    {{"iPod4,1"}, "iPod Touch 4G"},
    {{"iPod5,1"}, "iPod Touch 5G"},
    {{"iPod7,1"}, "iPod Touch 6G"},
    {{"iPhone1,1"}, "iPhone 2G"},
    {{"iPhone1,2"}, "iPhone 3G"},
    {{"iPhone2,1"}, "iPhone 3GS"},
    {{"iPhone3,1", "iPhone3,2", "iPhone3,3"}, "iPhone 4"},
    {{"iPhone4,1"}, "iPhone 4s"},
    {{"iPhone5,1", "iPhone5,2"}, "iPhone 5"},
    {{"iPhone5,3", "iPhone5,4"}, "iPhone 5c"},
    {{"iPhone6,1", "iPhone6,2"}, "iPhone 5s"},
    {{"iPhone7,2"}, "iPhone 6"},
    {{"iPhone7,1"}, "iPhone 6 Plus"},
    {{"iPhone8,1"}, "iPhone 6s"},
    {{"iPhone8,2"}, "iPhone 6s Plus"},
    {{"iPhone8,4"}, "iPhone SE"},
    {{"iPhone9,1", "iPhone9,3"}, "iPhone 7"},
    {{"iPhone9,2", "iPhone9,4"}, "iPhone 7 Plus"},
    {{"iPhone10,1", "iPhone10,4"}, "iPhone 8"},
    {{"iPhone10,2", "iPhone10,5"}, "iPhone 8 Plus"},
    {{"iPhone10,3", "iPhone10,6"}, "iPhone X"},
    {{"iPhone11,2"}, "iPhone XS"},
    {{"iPhone11,4", "iPhone11,6"}, "iPhone XS Max"},
    {{"iPhone11,8"}, "iPhone XR"},
    {{"iPhone12,1"}, "iPhone 11"},
    {{"iPhone12,3"}, "iPhone 11 Pro"},
    {{"iPhone12,5"}, "iPhone 11 Pro Max"},
    {{"iPhone12,8"}, "iPhone SE"},
    {{"iPhone13,1"}, "iPhone 12 mini"},
    {{"iPhone13,2"}, "iPhone 12"},
    {{"iPhone13,3"}, "iPhone 12 Pro"},
    {{"iPhone13,4"}, "iPhone 12 Pro Max"},
    {{"iPhone14,4"}, "iPhone 13 mini"},
    {{"iPhone14,5"}, "iPhone 13"},
    {{"iPhone14,2"}, "iPhone 13 Pro"},
    {{"iPhone14,3"}, "iPhone 13 Pro Max"},
    {{"iPhone14,6"}, "iPhone SE"},
    {{"iPhone14,7"}, "iPhone 14"},
    {{"iPhone14,8"}, "iPhone 14 Plus"},
    {{"iPhone15,2"}, "iPhone 14 Pro"},
    {{"iPhone15,3"}, "iPhone 14 Pro Max"},
    {{"iPhone15,4"}, "iPhone 15"},
    {{"iPhone15,5"}, "iPhone 15 Plus"},
    {{"iPhone16,1"}, "iPhone 15 Pro"},
    {{"iPhone16,2"}, "iPhone 15 Pro Max"},
    {{"iPad1,1"}, "iPad"},
    {{"iPad1,2"}, "iPad 3G"},
    {{"iPad2,1", "iPad2,2", "iPad2,3", "iPad2,4"}, "iPad 2"},
    {{"iPad2,5", "iPad2,6", "iPad2,7"}, "iPad Mini 1G"},
    {{"iPad3,1", "iPad3,2", "iPad3,3"}, "iPad 3"},
    {{"iPad3,4", "iPad3,5", "iPad3,6"}, "iPad 4"},
    {{"iPad4,1", "iPad4,2", "iPad4,3"}, "iPad Air"},
    {{"iPad4,4", "iPad4,5", "iPad4,6"}, "iPad Mini 2"},
    {{"iPad4,7", "iPad4,8", "iPad4,9"}, "iPad Mini 3"},
    {{"iPad5,1", "iPad5,2"}, "iPad Mini 4"},
    {{"iPad5,3", "iPad5,4"}, "iPad Air 2"},
    {{"iPad6,3", "iPad6,4"}, "iPad Pro 9.7"},
    {{"iPad8,1", "iPad8,2", "iPad8,3", "iPad8,4", "iPad8,10", "iPad8,9", "iPad13,7", "iPad13,6", "iPad13,5",
      "iPad13,4"},
     "iPad Pro 11"},
    {{"iPad13,11", "iPad13,10", "iPad13,9", "iPad13,8", "iPad8,5", "iPad8,6", "iPad8,7", "iPad8,8", "iPad8,11",
      "iPad8,12", "iPad6,7", "iPad6,8"},
     "iPad Pro 12.9"},
    {{"iPad14,2", "iPad14,1", "iPad11,1", "iPad11,2"}, "iPad Mini"},
    {{"AppleTV2,1"}, "Apple TV 2"},
    {{"AppleTV3,1", "AppleTV3,2"}, "Apple TV 3"},
    {{"AppleTV5,3"}, "Apple TV 4"},
    {{"i386", "x86_64"}, "iPhone Simulator"},
};

}  // namespace

// Compares whole identifiers, so "iPhone10,6" gives "iPhone X", while "iPhone10" matches no row
// and comes back as it is. The scan is linear over a small table, and an empty identifier stays
// empty.
QString deviceModelName(const QString& identifier) {
  for (const ModelRow& row : kModels)
    for (const char* id : row.identifiers)
      if (identifier == QLatin1String(id)) return QString::fromLatin1(row.name);
  return identifier;
}

// The size bounds the loop, so the field needs no terminator. Trailing zero padding disappears
// because zeros are skipped: "iPad1,1" followed by zeros gives just "iPad1,1".
QString deviceIdentifierFromMachineField(const char* field, int size) {
  QString id;
  for (int i = 0; i < size; ++i)
    if (field[i] != 0) id.append(QChar(uchar(field[i])));
  return id;
}

QString deviceModelName() {
  // Zero-initialised, so bytes that uname leaves untouched in the field are skipped by the
  // conversion.
  struct utsname u {};
  // A failed call gives the empty text rather than a lookup in an unfilled structure.
  if (uname(&u) != 0) return QString();
  return deviceModelName(deviceIdentifierFromMachineField(u.machine, int(sizeof(u.machine))));
}

// A null screen gives the empty text, without the module prefix.
QString runtimeClassName(const platform::ViewController* vc) {
  if (!vc) return QString();
  // The platform's classes live in its namespace; the application's in none.
  if (QByteArray(vc->metaObject()->className()).startsWith("platform::")) return vc->className();
  return QStringLiteral("Pellora.") + vc->className();
}
