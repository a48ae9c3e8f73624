#pragma once
// Remote pictures into image views: the picture of an address is looked up in a bounded
// memory cache, then in a disk cache in the caches folder, and downloaded otherwise, then
// put through an optional chain of processors (rounded corners, resize, or the
// application's own) and shown. Both caches are keyed by the address and the processor's
// identifier; the disk keeps originals as their own bytes and processed pictures as PNG.
//
// Decoding, processing and encoding run on the global queue and touch only QImage; the
// caches' bookkeeping and every view live on the main thread. A memory hit shows at once,
// without a fade. The latest request for a view wins; requests for one address share one
// download. A reply that is not 2xx, or a body that is not a picture, gives no picture and
// no error, and nothing is cached.

#include <QCache>
#include <QColor>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QSizeF>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

#include "platform/foundation/UrlSession.h"

class QWidget;

namespace platform {

class ImageView;

// What processors see of a request.
struct ImageProcessingOptions {
  qreal scaleFactor = 1;  // device pixels a point
};

// A step that turns a decoded picture into the one shown. Runs on the global queue.
class ImageProcessor {
 public:
  virtual ~ImageProcessor() = default;
  // The processor's identity in the caches: two processors with one identifier must give
  // the same picture.
  virtual QString identifier() const = 0;
  // The processed picture, or a null one for none.
  virtual QImage process(const QImage& image, const ImageProcessingOptions& options) const = 0;
};
using ImageProcessorPtr = std::shared_ptr<const ImageProcessor>;

// `first`, then `second`; its identifier joins theirs with "|>".
ImageProcessorPtr chainProcessors(ImageProcessorPtr first, ImageProcessorPtr second);

// The text of a size and of a point as identifiers carry them: "(124.0, 124.0)".
QString sizeDescription(const QSizeF& size);
QString pointDescription(const QPointF& point);

enum RectCorner : unsigned {
  TopLeft = 1u << 0,
  TopRight = 1u << 1,
  BottomLeft = 1u << 2,
  BottomRight = 1u << 3,
  AllCorners = TopLeft | TopRight | BottomLeft | BottomRight,
};

// Draws the picture into `targetSize` points (its own size when none), stretched, with
// the chosen corners rounded by `radius` points over `background` (clear by default).
class RoundCornerImageProcessor : public ImageProcessor {
 public:
  explicit RoundCornerImageProcessor(qreal radius, std::optional<QSizeF> targetSize = std::nullopt,
                                     unsigned corners = AllCorners, QColor background = Qt::transparent);
  QString identifier() const override;
  QImage process(const QImage& image, const ImageProcessingOptions& options) const override;

 private:
  qreal radius_;
  std::optional<QSizeF> targetSize_;
  unsigned corners_;
  QColor background_;
};

// Resizes the picture to `size` points, stretched (the plain resize).
class ResizingImageProcessor : public ImageProcessor {
 public:
  explicit ResizingImageProcessor(QSizeF size) : size_(size) {}
  QString identifier() const override;
  QImage process(const QImage& image, const ImageProcessingOptions& options) const override;
  // The plain resize: `image` stretched to `size` points at `scale`.
  static QImage resize(const QImage& image, const QSizeF& size, qreal scale);

 private:
  QSizeF size_;
};

struct WebImageOptions {
  qreal scaleFactor = 1;            // the picture's device pixel ratio
  int fadeMs = 0;                   // fade-in of a picture that was not in memory
  bool cacheOriginalImage = false;  // with a processor: keep the original on disk too
  ImageProcessorPtr processor;      // none: the picture as it comes
};

enum class ImageCacheType { None, Memory, Disk };

struct WebImageResult {
  QUrl url;
  QImage image;  // null: no picture
  ImageCacheType cacheType = ImageCacheType::None;
  std::optional<UrlError> error;  // a transport failure only
};

class WebImageManager : public QObject {
  Q_OBJECT
 public:
  using Completion = std::function<void(const WebImageResult&)>;

  // Disk cache under `diskFolder`; memory cache of at most `memoryLimitBytes` of pixels. The
  // default holds a screenful and more of covers at the phone's scale (one is 0.7 to 1 MiB):
  // what was just on screen comes back at once; pictures of screens left long ago are read
  // from disk again rather than held for the rest of the run.
  static constexpr qint64 kDefaultMemoryLimitBytes = 16LL << 20;
  explicit WebImageManager(QString diskFolder, qint64 memoryLimitBytes = kDefaultMemoryLimitBytes);
  ~WebImageManager() override;

  // The process-wide manager (disk cache in the caches folder).
  static WebImageManager& shared();
  static void setSharedForTesting(WebImageManager* manager);

  // Shows the picture of `url` in `view`. The placeholder (taken over; may be null) covers
  // the view until the picture is there; a request without a picture keeps it. A later
  // request for the same view makes this one's picture and completion go. `completion`
  // runs on the main queue, bound to the view, except when a later request replaced this
  // one. Only http(s) addresses load; any other answers with no picture and no error.
  void setImage(ImageView* view, const QUrl& url, QWidget* placeholder, const WebImageOptions& options,
                Completion completion = {});

  // Cache keys and look-ups (main thread).
  static QString cacheKey(const QUrl& url, const QString& processorIdentifier);
  QImage memoryImage(const QUrl& url, const QString& processorIdentifier = {}) const;
  QString diskPath(const QUrl& url, const QString& processorIdentifier = {}) const;
  QString diskFolder() const { return folder_; }
  void clearMemoryCache();

  // Addresses with a load under way.
  int pendingCount() const { return int(jobs_.size()); }

 private:
  struct Waiter;
  struct Job;
  void advance(const std::shared_ptr<Job>& job);
  void deliver(const Waiter& waiter, const WebImageResult& result);
  void readDisk(const std::shared_ptr<Job>& job, QHash<QString, ImageProcessorPtr> wanted);
  void processOriginal(const std::shared_ptr<Job>& job, QHash<QString, ImageProcessorPtr> wanted);
  void download(const std::shared_ptr<Job>& job, QHash<QString, ImageProcessorPtr> wanted);
  void storeInMemory(const QString& key, const QImage& image);

  QString folder_;
  QCache<QString, QImage> memory_;  // cost: KiB of pixels
  QHash<QString, std::shared_ptr<Job>> jobs_;
};

}  // namespace platform
