#include "platform/ui/ImageAssets.h"

#include <QFile>
#include <QGuiApplication>
#include <QPainter>
#include <QSvgRenderer>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <cmath>

#include "platform/foundation/DeviceProfile.h"

namespace platform {
namespace {

QImage renderSvg(const QString& path, qreal scale) {
  QSvgRenderer renderer(path);
  if (!renderer.isValid()) return {};
  const QSizeF points = renderer.defaultSize();
  if (points.isEmpty()) return {};
  QImage image(int(std::ceil(points.width() * scale)), int(std::ceil(points.height() * scale)),
               QImage::Format_ARGB32_Premultiplied);
  if (image.isNull()) return {};
  image.fill(Qt::transparent);
  {
    QPainter p(&image);
    renderer.render(&p, QRectF(QPointF(0, 0), image.size()));
  }
  image.setDevicePixelRatio(scale);
  return image;
}

// The pixel density of the display, as last read on the main thread (0 before).
std::atomic<double> g_displayScale{0};

}  // namespace

qreal assetScale() {
  const qreal phone = DeviceProfile::current().scale;
  if (qGuiApp && QThread::currentThread() == qGuiApp->thread()) g_displayScale = qGuiApp->devicePixelRatio();
  const double display = g_displayScale;
  return display > 0 ? std::min<qreal>(phone, display) : phone;
}

QImage imageNamed(const QString& name) {
  const qreal scale = assetScale();
  if (!name.isEmpty() && !name.contains(QLatin1Char('/'))) {
    const QString base = QStringLiteral(":/images/") + name;
    if (QFile::exists(base + QStringLiteral(".svg"))) {
      QImage image = renderSvg(base + QStringLiteral(".svg"), scale);
      if (!image.isNull()) return image;
    }
    const struct {
      const char* suffix;
      qreal scale;
    } pngs[] = {{"@3x.png", 3}, {"@2x.png", 2}, {".png", 1}};
    for (const auto& png : pngs) {
      QImage image(base + QLatin1String(png.suffix));
      if (image.isNull()) continue;
      image.setDevicePixelRatio(png.scale);
      return image;
    }
  }
  qWarning("image asset \"%s\" not found", qPrintable(name));
  return {};
}

}  // namespace platform
