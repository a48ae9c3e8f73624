#include "platform/ui/ImageAssets.h"

#include <QCache>
#include <QFile>
#include <QGuiApplication>
#include <QPainter>
#include <QSvgRenderer>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <future>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/LaunchPaint.h"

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

QString svgPath(const QString& name) { return QStringLiteral(":/images/") + name + QStringLiteral(".svg"); }

// Pictures being drawn ahead of their first use.
struct Prefetch {
  QString name;
  qreal scale;
  std::shared_future<QImage> image;
};
std::mutex g_prefetchMutex;
std::vector<Prefetch> g_prefetches;

// Small vector pictures (icons, marks) once drawn, by name and scale: a screen that shows the
// same mark in every cell, or is made again, draws it once. Large ones (backgrounds) are
// drawn for each use, never kept here.
constexpr qint64 kCachedPixelsAtMost = 256 * 256;
constexpr int kCacheKiB = 4 * 1024;
std::mutex g_cacheMutex;
QCache<QString, QImage>& cache() {
  static QCache<QString, QImage> c(kCacheKiB);
  return c;
}
QString cacheKey(const QString& name, qreal scale) { return name + QLatin1Char('@') + QString::number(scale); }

std::optional<QImage> cached(const QString& name, qreal scale) {
  std::lock_guard lock(g_cacheMutex);
  if (const QImage* image = cache().object(cacheKey(name, scale))) return *image;
  return std::nullopt;
}

void keep(const QString& name, qreal scale, const QImage& image) {
  if (image.isNull() || qint64(image.width()) * image.height() > kCachedPixelsAtMost) return;
  std::lock_guard lock(g_cacheMutex);
  cache().insert(cacheKey(name, scale), new QImage(image), std::max<int>(1, int(image.sizeInBytes() / 1024)));
}

// Draws the vector asset, or takes it from the small pictures already drawn.
QImage vectorImage(const QString& name, qreal scale) {
  if (std::optional<QImage> image = cached(name, scale)) return *image;
  QImage image = renderSvg(svgPath(name), scale);
  keep(name, scale, image);
  return image;
}

std::optional<std::shared_future<QImage>> takePrefetch(const QString& name, qreal scale) {
  std::lock_guard lock(g_prefetchMutex);
  for (auto it = g_prefetches.begin(); it != g_prefetches.end(); ++it) {
    if (it->name != name || it->scale != scale) continue;
    std::shared_future<QImage> image = it->image;
    g_prefetches.erase(it);
    return image;
  }
  return std::nullopt;
}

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
    if (const auto prefetched = takePrefetch(name, scale)) {
      QImage image = prefetched->get();
      if (!image.isNull()) return image;
    }
    if (QFile::exists(svgPath(name))) {
      QImage image = vectorImage(name, scale);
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

void prefetchImage(const QString& name) {
  if (name.isEmpty() || name.contains(QLatin1Char('/')) || !QFile::exists(svgPath(name))) return;
  const qreal scale = assetScale();
  auto draw = std::make_shared<std::packaged_task<QImage()>>([path = svgPath(name), scale] { return renderSvg(path, scale); });
  {
    std::lock_guard lock(g_prefetchMutex);
    g_prefetches.push_back({name, scale, draw->get_future().share()});
  }
  Dispatch::global([draw] { (*draw)(); });
  if (LaunchPaint::isHolding()) LaunchPaint::afterFirstPaint(nullptr, [name, scale] { takePrefetch(name, scale); });
}

void warmImages(const QStringList& names) {
  const qreal scale = assetScale();
  QStringList wanted;
  for (const QString& name : names)
    if (!name.isEmpty() && !name.contains(QLatin1Char('/')) && !cached(name, scale) && QFile::exists(svgPath(name)))
      wanted << name;
  if (wanted.isEmpty()) return;
  Dispatch::global([wanted, scale] {
    for (const QString& name : wanted) vectorImage(name, scale);
  });
}

}  // namespace platform
