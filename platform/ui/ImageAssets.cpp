#include "platform/ui/ImageAssets.h"

#include <QCache>
#include <QFile>
#include <QGuiApplication>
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
#include "platform/ui/PixelPicture.h"

namespace platform {
namespace {

// The pixel density of the display, as last read on the main thread (0 before).
std::atomic<double> g_displayScale{0};

QString svgPath(const QString& name) { return QStringLiteral(":/images/") + name + QStringLiteral(".svg"); }

// The picture drawn at build time for `scale`, if there is one (see PixelPicture.h).
QImage builtPixels(const QString& name, qreal scale) {
  if (scale != std::round(scale)) return {};
  return readPixelPicture(QStringLiteral(":/images/%1@%2x.pixels").arg(name).arg(int(scale)), scale);
}

// Pictures being drawn ahead of their first use.
struct Prefetch {
  QString name;
  qreal scale;
  std::shared_future<QImage> image;
};
std::mutex g_prefetchMutex;
std::vector<Prefetch> g_prefetches;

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

// Small pictures already drawn, by name and scale: icons come back with every cell made or
// set up again (a list's badges, a tab's icons), and drawing a vector picture costs far more
// than painting it. Full-screen pictures are left out: they are asked for once per screen,
// and each would hold a screen's worth of pixels for good.
constexpr qsizetype kMostCachedPictureBytes = 256 * 1024;
constexpr qsizetype kMostCachedBytes = 4 * 1024 * 1024;

struct DrawnKey {
  QString name;
  qreal scale;
  bool operator==(const DrawnKey&) const = default;
};
size_t qHash(const DrawnKey& key, size_t seed = 0) { return qHashMulti(seed, key.name, key.scale); }

std::mutex g_drawnMutex;
QCache<DrawnKey, QImage>& drawnPictures() {
  static QCache<DrawnKey, QImage> cache(kMostCachedBytes);
  return cache;
}

std::optional<QImage> cachedPicture(const QString& name, qreal scale) {
  std::lock_guard lock(g_drawnMutex);
  if (const QImage* hit = drawnPictures().object({name, scale})) return *hit;
  return std::nullopt;
}

QImage keep(const QString& name, qreal scale, QImage image) {
  const qsizetype bytes = image.sizeInBytes();
  if (image.isNull() || bytes > kMostCachedPictureBytes) return image;
  std::lock_guard lock(g_drawnMutex);
  drawnPictures().insert({name, scale}, new QImage(image), bytes);
  return image;
}

// Draws the vector asset, or takes it from the small pictures already drawn. Any thread.
QImage vectorImage(const QString& name, qreal scale) {
  if (std::optional<QImage> image = cachedPicture(name, scale)) return *std::move(image);
  return keep(name, scale, drawVectorPicture(svgPath(name), scale));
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
    if (std::optional<QImage> cached = cachedPicture(name, scale)) return *std::move(cached);
    if (const auto prefetched = takePrefetch(name, scale)) {
      QImage image = prefetched->get();
      if (!image.isNull()) return image;
    }
    if (QImage built = builtPixels(name, scale); !built.isNull()) return built;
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
      return keep(name, scale, std::move(image));
    }
  }
  qWarning("image asset \"%s\" not found", qPrintable(name));
  return {};
}

void prefetchImage(const QString& name) {
  if (name.isEmpty() || name.contains(QLatin1Char('/')) || !QFile::exists(svgPath(name))) return;
  const qreal scale = assetScale();
  // One drawn at build time is not drawn again: the worker only maps its pages in, so that
  // the paint that shows it does not stop at each of them.
  auto draw = std::make_shared<std::packaged_task<QImage()>>([name, path = svgPath(name), scale] {
    if (QImage built = builtPixels(name, scale); !built.isNull()) {
      mapInPixels(built);
      return built;
    }
    return drawVectorPicture(path, scale);
  });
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
    if (!name.isEmpty() && !name.contains(QLatin1Char('/')) && !cachedPicture(name, scale) && QFile::exists(svgPath(name)))
      wanted << name;
  if (wanted.isEmpty()) return;
  Dispatch::global([wanted, scale] {
    for (const QString& name : wanted) vectorImage(name, scale);
  });
}

}  // namespace platform
