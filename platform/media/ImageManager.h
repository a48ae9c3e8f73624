#pragma once
// Pictures of photo-library assets at the size a view needs. Each request reads the
// asset's file upright and scaled on a worker and hands the result to the main thread
// once, bound to a context: a request whose context is gone, or that was cancelled, never
// calls back. A file that cannot be read comes back as a null image with the reason in
// the information under "error".
//
// The caching manager keeps the pictures it made (and those asked for ahead with
// startCachingImages) until told to stop, for grids of thumbnails.

#include <QImage>
#include <QObject>
#include <QSize>
#include <QVariantMap>

#include <functional>
#include <memory>

#include "platform/media/PhotoLibrary.h"
#include "platform/media/PhotoReader.h"

namespace platform {

using ImageRequestID = qint32;
inline constexpr ImageRequestID kInvalidImageRequestID = 0;

class ImageManager {
 public:
  using ResultHandler = std::function<void(const QImage& image, const QVariantMap& info)>;

  ImageManager();
  virtual ~ImageManager();
  ImageManager(const ImageManager&) = delete;
  ImageManager& operator=(const ImageManager&) = delete;

  static ImageManager& defaultManager();

  // `targetSize` in pixels: the picture fits inside it (aspect fit) or covers it (aspect
  // fill), never scaled up beyond the photo's own size.
  ImageRequestID requestImage(const PhotoAsset& asset, QSize targetSize, ImageContentMode mode,
                              const QObject* context, ResultHandler handler);
  // The request's handler will not be called. Unknown or finished ids are ignored.
  void cancelImageRequest(ImageRequestID id);

 protected:
  struct Shared;
  // The cached picture for the key, if any; the caching manager answers.
  virtual QImage cached(const QString& key) const;
  virtual void store(const QString& key, const QImage& image);
  virtual bool smoothScaling() const { return true; }
  static QString cacheKey(const QString& path, QSize size, ImageContentMode mode);
  std::shared_ptr<Shared> shared_;
};

class CachingImageManager : public ImageManager {
 public:
  explicit CachingImageManager(qint64 costLimitBytes = 96LL << 20);
  ~CachingImageManager() override;

  // Reads the pictures ahead on workers, so later requests are answered from memory.
  void startCachingImages(const QList<PhotoAsset>& assets, QSize targetSize, ImageContentMode mode);
  void stopCachingImages(const QList<PhotoAsset>& assets, QSize targetSize, ImageContentMode mode);
  void stopCachingImagesForAllAssets();
  // Off while a grid is dragged: pictures are then made with the faster, rougher scaling.
  bool allowsCachingHighQualityImages() const;
  void setAllowsCachingHighQualityImages(bool allow);
  int cachedCount() const;

 protected:
  QImage cached(const QString& key) const override;
  void store(const QString& key, const QImage& image) override;
  bool smoothScaling() const override { return allowsCachingHighQualityImages(); }

 private:
  struct Cache;
  std::shared_ptr<Cache> cache_;
};

}  // namespace platform
