/*
 * Derives bar heights from the current device profile, so they follow a change of safe area, and
 * supplies the fixed theme colours.
 */
#include "Core/UtilsStore.h"

#include "platform/foundation/DeviceProfile.h"

using platform::DeviceProfile;

namespace UtilsStore {

qreal screenWidth() { return DeviceProfile::current().pointSize.width(); }
qreal screenHeight() { return DeviceProfile::current().pointSize.height(); }
qreal screenScale() { return DeviceProfile::current().scale; }

qreal statusBarHeight() {
  // A desktop window has no status bar of its own: the top inset or the phone's usual 20.
  const int top = DeviceProfile::current().safeArea.top();
  return top > 0 ? qreal(top) : 20.0;
}

// Negative insets become 0, which the exact comparison in bottomExtraHeight relies on.
qreal bottomSafeInset() { return qMax(0, DeviceProfile::current().safeArea.bottom()); }
qreal bottomExtraHeight() { return bottomSafeInset() == 0 ? 0.0 : 20.0; }
qreal navBarHeight() { return 44.0; }
// A top inset of 47 gives 91; no inset gives 44 + 20 = 64.
qreal topBarHeight() { return navBarHeight() + statusBarHeight(); }
// A bottom inset of 34 gives 103.
qreal tabBarHeight() { return bottomSafeInset() + 69.0; }

QList<QColor> themeGradientColors() {
  return {QColor::fromRgb(0xFC, 0xAD, 0x94), QColor::fromRgb(0xB8, 0xF9, 0x5B)};
}

QList<QColor> fadeWhiteColors() {
  // The clear ends are white too, so only the opacity changes along the gradient.
  return {QColor::fromRgbF(1, 1, 1, 0), QColor::fromRgbF(1, 1, 1, 1), QColor::fromRgbF(1, 1, 1, 0)};
}

QColor themeGreenColor() { return QColor::fromRgb(0xB8, 0xF7, 0x5A); }

}  // namespace UtilsStore
