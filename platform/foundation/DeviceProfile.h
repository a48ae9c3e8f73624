#pragma once
// The phone this desktop window stands for: its size in points, its scale, its
// safe-area insets, its model identifier and system version.

#include <QMargins>
#include <QSize>
#include <QString>

namespace platform {

struct DeviceProfile {
  QSize pointSize{390, 844};
  double scale = 3.0;
  QMargins safeArea{0, 47, 0, 34};  // left, top, right, bottom
  QString modelIdentifier;          // the machine identifier (uname -m)
  QString systemName = QStringLiteral("iOS");
  QString systemVersion;

  QSize pixelSize() const { return QSize(int(pointSize.width() * scale), int(pointSize.height() * scale)); }

  // The profile in force. PELLORA_DEVICE_SIZE ("WxH") and PELLORA_DEVICE_SCALE override it.
  static const DeviceProfile& current();
  static void setCurrentForTesting(const DeviceProfile& p);
  static void resetForTesting();
};

}  // namespace platform
