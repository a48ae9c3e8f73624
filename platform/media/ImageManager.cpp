/*
 * Answers picture requests from a cache when possible and otherwise by a scaled read on a worker
 * pool, with results returned through the main thread. Each request has an id in a live set, and
 * removing that id is what permits the handler to run, so delivery and cancellation cannot both
 * win. Workers hold shared state instead of the manager and reach its cache through an owner
 * pointer that the destructors clear. The caching manager adds a size-limited store and read-ahead
 * jobs tracked by key.
 */
#include "platform/media/ImageManager.h"

#include <QCache>
#include <QFileInfo>
#include <QMutex>
#include <QPointer>
#include <QSet>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <atomic>

#include "platform/foundation/Dispatch.h"

namespace platform {
namespace {

// Picture reads run on a pool of their own that leaves two cores free: a grid asks for
// dozens of thumbnails at once, and decoding on every core would keep the main thread
// waiting for one while the grid scrolls.
QThreadPool& imagingPool() {
  static QThreadPool pool;
  static const bool configured = [] {
    // With eight cores this gives six threads; with one or two cores the subtraction reaches zero
    // or less, so the floor of one keeps reads running.
    pool.setMaxThreadCount(std::max(1, QThread::idealThreadCount() - 2));
    return true;
  }();
  Q_UNUSED(configured);
  return pool;
}

}  // namespace

// Shared with the workers, so a manager may go away while its reads are under way.
struct ImageManager::Shared {
  QMutex mutex;
  // Requests not yet delivered or cancelled. Guarded by `mutex`, as is `owner`.
  QSet<ImageRequestID> live;
  std::atomic<ImageRequestID> next{0};
  // The manager, while it exists; reads look their cache up through it.
  ImageManager* owner = nullptr;

  bool isLive(ImageRequestID id) {
    QMutexLocker lock(&mutex);
    return live.contains(id);
  }
  // Looks up and removes in one locked step, so only one of delivery and cancellation gets true
  // for an id.
  bool take(ImageRequestID id) {
    QMutexLocker lock(&mutex);
    return live.remove(id);
  }
};

struct CachingImageManager::Cache {
  mutable QMutex mutex;
  // Costs are counted in KiB, and the least recently used pictures are evicted once the limit is
  // passed.
  QCache<QString, QImage> images;
  QSet<QString> warming;  // keys being read ahead
  bool highQuality = true;
};

ImageManager::ImageManager() : shared_(std::make_shared<Shared>()) { shared_->owner = this; }

// Clearing the live ids makes every pending delivery fail its take, so no handler runs after the
// manager is gone.
ImageManager::~ImageManager() {
  QMutexLocker lock(&shared_->mutex);
  shared_->owner = nullptr;
  shared_->live.clear();
}

ImageManager& ImageManager::defaultManager() {
  static ImageManager manager;
  return manager;
}

// Size and mode are part of the key, so one photo at 100x100 and at 200x200 is cached as two
// pictures.
QString ImageManager::cacheKey(const QString& path, QSize size, ImageContentMode mode) {
  return QStringLiteral("%1|%2x%3|%4").arg(path).arg(size.width()).arg(size.height()).arg(int(mode));
}

QImage ImageManager::cached(const QString&) const { return {}; }
void ImageManager::store(const QString&, const QImage&) {}

ImageRequestID ImageManager::requestImage(const PhotoAsset& asset, QSize targetSize, ImageContentMode mode,
                                          const QObject* context, ResultHandler handler) {
  ImageRequestID id = ++shared_->next;
  // The counter can wrap round to zero after very many requests, and zero is reserved for the
  // invalid id, so it is skipped.
  if (id == kInvalidImageRequestID) id = ++shared_->next;
  {
    QMutexLocker lock(&shared_->mutex);
    // The id must be live before any work starts, or a quick worker would take the request for a
    // cancelled one.
    shared_->live.insert(id);
  }
  const QString path = asset.localIdentifier;
  const QString key = cacheKey(path, targetSize, mode);
  std::shared_ptr<Shared> shared = shared_;
  const BoundContext asker(context);
  auto deliver = [shared, id, asker, handler = std::move(handler)](QImage image, QVariantMap info) {
    Dispatch::main(asker, [shared, id, handler, image = std::move(image), info = std::move(info)] {
      if (!shared->take(id)) return;  // cancelled
      if (handler) handler(image, info);
    });
  };
  const QImage hit = cached(key);
  if (!hit.isNull()) {
    deliver(hit, {});
    return id;
  }
  // Read here on the caller's thread, because the worker must not call into a manager that may be
  // gone.
  const bool smooth = smoothScaling();
  imagingPool().start([shared, id, path, targetSize, mode, key, smooth, deliver] {
    // Saves the decoding when the request was cancelled while still queued.
    if (!shared->isLive(id)) return;
    QImage image = PhotoReader::readScaled(path, targetSize, mode, smooth);
    QVariantMap info;
    if (image.isNull()) {
      info.insert(QStringLiteral("error"), QFileInfo::exists(path) ? QStringLiteral("the picture cannot be read")
                                                                   : QStringLiteral("the file no longer exists"));
    } else {
      // Holding the shared lock across store keeps the owner from being destroyed in the middle of
      // it. The caching manager then takes its cache lock inside this one, so code holding the
      // cache lock must not ask for the shared lock.
      QMutexLocker lock(&shared->mutex);
      if (shared->owner) shared->owner->store(key, image);
    }
    deliver(std::move(image), std::move(info));
  });
  return id;
}

void ImageManager::cancelImageRequest(ImageRequestID id) { shared_->take(id); }

CachingImageManager::CachingImageManager(qint64 costLimitBytes) : cache_(std::make_shared<Cache>()) {
  // The default 96 MiB becomes a limit of 98304 KiB, and the minimum of one keeps a tiny limit
  // from rounding down to zero.
  cache_->images.setMaxCost(qMax<qint64>(1, costLimitBytes / 1024));
}

CachingImageManager::~CachingImageManager() {
  // Reads under way must stop storing into this manager before it is gone.
  QMutexLocker lock(&shared_->mutex);
  // This cannot wait for the base destructor: by then cache_ is destroyed and the overridden store
  // no longer applies.
  shared_->owner = nullptr;
}

QImage CachingImageManager::cached(const QString& key) const {
  QMutexLocker lock(&cache_->mutex);
  const QImage* image = cache_->images.object(key);
  return image ? *image : QImage();
}

void CachingImageManager::store(const QString& key, const QImage& image) {
  QMutexLocker lock(&cache_->mutex);
  // QCache takes ownership of the new image. A 200x200 picture at four bytes a pixel is 160000
  // bytes and costs 156; pictures under 1 KiB still cost one.
  cache_->images.insert(key, new QImage(image), qMax<qint64>(1, image.sizeInBytes() / 1024));
}

void CachingImageManager::startCachingImages(const QList<PhotoAsset>& assets, QSize targetSize,
                                             ImageContentMode mode) {
  // Read-ahead jobs hold the cache weakly, so those still queued when the manager goes away end
  // without reading.
  std::weak_ptr<Cache> weak = cache_;
  const bool smooth = allowsCachingHighQualityImages();
  for (const PhotoAsset& a : assets) {
    const QString key = cacheKey(a.localIdentifier, targetSize, mode);
    {
      QMutexLocker lock(&cache_->mutex);
      // Skips pictures already held or being read, so overlapping calls while scrolling do not
      // queue the same read twice.
      if (cache_->images.contains(key) || cache_->warming.contains(key)) continue;
      cache_->warming.insert(key);
    }
    imagingPool().start([weak, key, path = a.localIdentifier, targetSize, mode, smooth] {
      {
        auto cache = weak.lock();
        if (!cache) return;
        QMutexLocker lock(&cache->mutex);
        if (!cache->warming.contains(key)) return;  // stopped before it started
      }
      const QImage image = PhotoReader::readScaled(path, targetSize, mode, smooth);
      auto cache = weak.lock();
      if (!cache) return;
      QMutexLocker lock(&cache->mutex);
      // A missing key means caching was stopped during the read, so the picture is dropped. The
      // key is removed even when the read failed, which lets a later call try again.
      if (!cache->warming.remove(key) || image.isNull()) return;
      cache->images.insert(key, new QImage(image), qMax<qint64>(1, image.sizeInBytes() / 1024));
    });
  }
}

void CachingImageManager::stopCachingImages(const QList<PhotoAsset>& assets, QSize targetSize,
                                            ImageContentMode mode) {
  QMutexLocker lock(&cache_->mutex);
  for (const PhotoAsset& a : assets) {
    const QString key = cacheKey(a.localIdentifier, targetSize, mode);
    // Dropping the key from both sets covers finished pictures and reads still under way; the
    // latter find their key gone and store nothing.
    cache_->images.remove(key);
    cache_->warming.remove(key);
  }
}

void CachingImageManager::stopCachingImagesForAllAssets() {
  QMutexLocker lock(&cache_->mutex);
  cache_->images.clear();
  cache_->warming.clear();
}

bool CachingImageManager::allowsCachingHighQualityImages() const {
  QMutexLocker lock(&cache_->mutex);
  return cache_->highQuality;
}

void CachingImageManager::setAllowsCachingHighQualityImages(bool allow) {
  QMutexLocker lock(&cache_->mutex);
  cache_->highQuality = allow;
}

int CachingImageManager::cachedCount() const {
  QMutexLocker lock(&cache_->mutex);
  return int(cache_->images.count());
}

}  // namespace platform
