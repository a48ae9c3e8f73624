/*
 * Puts pictures into views by running one shared job per address through fixed steps. setImage
 * answers from memory or queues a waiter on the job, and advance picks what comes next: results
 * already held, the disk, the download, or a pass over the decoded original. Each step works on
 * the global queue, hands its findings back in a main-thread block and calls advance again, so job
 * state changes on the main thread, with busy allowing one step at a time. A per-view token
 * decides whether a finished picture may still be shown. Processor identifiers, joined to the
 * address, name the entries in both caches.
 */
#include "platform/media/WebImage.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QPainterPath>
#include <QWidget>

#include <atomic>
#include <cmath>

#include "platform/foundation/Dispatch.h"
#include "platform/foundation/DurableFile.h"
#include "platform/foundation/Folders.h"
#include "platform/ui/ImageView.h"

namespace platform {

// ---- processors ----------------------------------------------------------------------

namespace {

// The way a decimal reads in an identifier: whole numbers keep one decimal ("124.0").
QString decimalText(qreal v) {
  // Fifteen digits hide binary rounding, so 0.1 + 0.2 reads "0.3" and yields the same cache key as
  // 0.3. A value printed with an exponent, such as "1e+20", gets no suffix.
  QString text = QString::number(v, 'g', 15);
  if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e'))) text += QStringLiteral(".0");
  return text;
}

// Chains nest, since the result is itself a processor: three steps read "a|>b|>c". Both parts must
// be non-null, which chainProcessors sees to.
class ChainProcessor : public ImageProcessor {
 public:
  ChainProcessor(ImageProcessorPtr first, ImageProcessorPtr second)
      : first_(std::move(first)), second_(std::move(second)) {}
  QString identifier() const override { return first_->identifier() + QStringLiteral("|>") + second_->identifier(); }
  QImage process(const QImage& image, const ImageProcessingOptions& options) const override {
    const QImage step = first_->process(image, options);
    // A first step that gives nothing ends the chain, so the second never receives a null picture.
    if (step.isNull()) return {};
    return second_->process(step, options);
  }

 private:
  ImageProcessorPtr first_, second_;
};

// Keeps at least one pixel a side: 0.3 by 100 points at scale 2 gives 1 by 200 pixels. The result
// is null when the pixels cannot be allocated.
QImage blank(const QSizeF& points, qreal scale) {
  const QSize pixels(qMax(1, qRound(points.width() * scale)), qMax(1, qRound(points.height() * scale)));
  QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
  if (image.isNull()) return {};
  // A new QImage starts with uninitialised pixels, and the clipped-off corners are never painted,
  // so they must be cleared here.
  image.fill(Qt::transparent);
  return image;
}

// Part of the built-in identifiers and so of the disk file names: changing it leaves pictures
// already on disk unfindable under their new keys.
const QString kPrefix = QStringLiteral("com.pellora.WebImage.");

}  // namespace

// A null side means "no step", so the other comes back unwrapped with its own identifier and cache
// entries. Two nulls give null.
ImageProcessorPtr chainProcessors(ImageProcessorPtr first, ImageProcessorPtr second) {
  if (!first) return second;
  if (!second) return first;
  return std::make_shared<ChainProcessor>(std::move(first), std::move(second));
}

QString sizeDescription(const QSizeF& size) {
  return QStringLiteral("(%1, %2)").arg(decimalText(size.width()), decimalText(size.height()));
}

QString pointDescription(const QPointF& point) {
  return QStringLiteral("(%1, %2)").arg(decimalText(point.x()), decimalText(point.y()));
}

// Unknown corner bits are dropped, so that a mask such as ~0u becomes 15 and compares equal to
// AllCorners in identifier().
RoundCornerImageProcessor::RoundCornerImageProcessor(qreal radius, std::optional<QSizeF> targetSize, unsigned corners,
                                                     QColor background)
    : radius_(radius), targetSize_(targetSize), corners_(corners & AllCorners), background_(background) {}

// Names just the settings that differ from the defaults. Radius 8, size 124 by 124 and the two top
// corners (1 | 2 = 3) end in "(8.0_(124.0, 124.0)_corners3)". A setting that changes the drawn
// pixels has to appear here, or two different pictures would share one cache entry.
QString RoundCornerImageProcessor::identifier() const {
  QString id = kPrefix + QStringLiteral("RoundCornerImageProcessor(") + decimalText(radius_);
  if (targetSize_) id += QLatin1Char('_') + sizeDescription(*targetSize_);
  if (corners_ != AllCorners) id += QStringLiteral("_corners%1").arg(corners_);
  if (background_.alpha() > 0) id += QLatin1Char('_') + background_.name(QColor::HexArgb);
  return id + QLatin1Char(')');
}

QImage RoundCornerImageProcessor::process(const QImage& image, const ImageProcessingOptions& options) const {
  if (image.isNull()) return {};
  const qreal scale = options.scaleFactor > 0 ? options.scaleFactor : 1;
  // Without a target the pixel size is kept: 248 by 248 pixels at scale 2 count as 124 by 124
  // points, which blank() turns back into 248 by 248.
  const QSizeF points = targetSize_ ? *targetSize_ : QSizeF(image.size()) / scale;
  QImage out = blank(points, scale);
  if (out.isNull()) return {};
  const QRectF r(QPointF(0, 0), QSizeF(out.size()));
  // Capped at half the shorter side so that neighbouring arcs cannot overlap: a radius of 100
  // points at scale 2 asks for 200 pixels, but a 248-pixel square gets 124 and becomes a circle.
  const qreal rad = std::min({radius_ * scale, r.width() / 2, r.height() / 2});
  // The outline, clockwise on screen, corner by corner (each arc turns a quarter clockwise,
  // which is a negative sweep): a corner left square is a plain turn.
  QPainterPath path;
  // arcTo first draws a straight line from the current point to the start of the arc, which
  // supplies the edges between corners. The calls must therefore follow the outline in order.
  const auto arcOr = [&](unsigned corner, QPointF square, QRectF arcBox, qreal start) {
    if ((corners_ & corner) && rad > 0)
      path.arcTo(arcBox, start, -90);  // clockwise, as the outline runs
    else
      path.lineTo(square);
  };
  // Starts where the top-left arc will end, so that closing the path adds no stray edge.
  path.moveTo(r.left() + ((corners_ & TopLeft) ? rad : 0), r.top());
  // Angles count counter-clockwise from three o'clock: this arc goes from 90 (top) to 0 (right),
  // and the next ones start where the previous side leads, at 0, 270 and 180.
  arcOr(TopRight, r.topRight(), QRectF(r.right() - 2 * rad, r.top(), 2 * rad, 2 * rad), 90);
  arcOr(BottomRight, r.bottomRight(), QRectF(r.right() - 2 * rad, r.bottom() - 2 * rad, 2 * rad, 2 * rad), 0);
  arcOr(BottomLeft, r.bottomLeft(), QRectF(r.left(), r.bottom() - 2 * rad, 2 * rad, 2 * rad), 270);
  arcOr(TopLeft, r.topLeft(), QRectF(r.left(), r.top(), 2 * rad, 2 * rad), 180);
  path.closeSubpath();
  {
    // The painter lives in its own block so that it has finished with the picture before the pixel
    // ratio changes; until then all coordinates are plain pixels.
    QPainter p(&out);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.setClipPath(path);
    // Painted before the picture, so that the colour shows through its translucent parts, and
    // under the same clip, so that the cut corners stay clear.
    if (background_.alpha() > 0) p.fillRect(r, background_);
    // The ratio is reset on a copy, which leaves the caller's picture as it was.
    QImage source = image;
    source.setDevicePixelRatio(1);
    p.drawImage(r, source);
  }
  // Lets the result report its size in points: 248 pixels at ratio 2 are laid out as 124.
  out.setDevicePixelRatio(scale);
  return out;
}

QString ResizingImageProcessor::identifier() const {
  return kPrefix + QStringLiteral("ResizingImageProcessor(") + sizeDescription(size_) + QLatin1Char(')');
}

QImage ResizingImageProcessor::process(const QImage& image, const ImageProcessingOptions& options) const {
  return resize(image, size_, options.scaleFactor > 0 ? options.scaleFactor : 1);
}

QImage ResizingImageProcessor::resize(const QImage& image, const QSizeF& size, qreal scale) {
  // A width or height of zero or less counts as empty and gives no picture, rather than the
  // one-pixel minimum applied below.
  if (image.isNull() || size.isEmpty()) return {};
  const QSize pixels(qMax(1, qRound(size.width() * scale)), qMax(1, qRound(size.height() * scale)));
  // A picture already at the target pixel size skips resampling. Otherwise both sides are
  // stretched independently: 100 by 50 points at scale 2 is 200 by 100 pixels whatever the
  // source's shape.
  QImage out = image.size() == pixels ? image : image.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  out.setDevicePixelRatio(scale);
  return out;
}

// ---- the manager -----------------------------------------------------------------------

namespace {

// Not owned here: whoever installs a manager keeps it alive while it is installed. Null means
// shared() uses its own.
std::atomic<WebImageManager*> g_installed{nullptr};

bool isWebUrl(const QUrl& url) {
  const QString scheme = url.scheme().toLower();
  return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
         !url.host().isEmpty();
}

// Keys hold slashes and can be of any length; the digest is always 64 hex digits and so fits as a
// file name. It cannot be turned back into the address.
QString fileName(const QString& key) {
  return QString::fromLatin1(QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha256).toHex());
}

// Written whole or not at all, into a folder made again when it went away.
void writeAtomically(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  DurableFile::replace(path, bytes);
}

// Empty when encoding fails; processAll then skips the file and the picture is still delivered.
QByteArray encodePng(const QImage& image) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  if (!image.save(&buffer, "PNG")) return {};
  return bytes;
}

// Unreadable or empty bytes give a null picture, so a missing file and a damaged one both count as
// a cache miss in readDisk.
QImage decode(const QByteArray& bytes, qreal scale) {
  QImage image = QImage::fromData(bytes);
  if (!image.isNull()) image.setDevicePixelRatio(scale > 0 ? scale : 1);
  return image;
}

QByteArray readFile(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  return file.readAll();
}

// What the manager keeps on each view it serves: the request in force and its placeholder.
class ViewState : public QObject {
 public:
  static constexpr const char* kName = "platform.WebImage.state";
  explicit ViewState(ImageView* view) : QObject(view) {
    setObjectName(QLatin1String(kName));
    // Resizes of the view arrive through this filter, which keeps the placeholder covering it.
    view->installEventFilter(this);
  }
  static ViewState* of(ImageView* view) {
    auto* state = view->findChild<ViewState*>(QLatin1String(kName), Qt::FindDirectChildrenOnly);
    return state ? state : new ViewState(view);
  }
  void setPlaceholder(QWidget* placeholder) {
    // Passing the current placeholder again must not reach removePlaceholder(), which would
    // schedule the widget just handed in for deletion.
    if (placeholder_ == placeholder) return;
    removePlaceholder();
    placeholder_ = placeholder;
    if (!placeholder) return;
    auto* view = static_cast<QWidget*>(parent());
    // setParent hides a widget, hence the explicit show(); raise() then puts it above the view's
    // other children.
    placeholder->setParent(view);
    placeholder->setGeometry(view->rect());
    placeholder->show();
    placeholder->raise();
  }
  void removePlaceholder() {
    if (placeholder_) {
      placeholder_->hide();
      // Hidden at once but deleted from the event loop, so this may run while the widget is still
      // handling an event of its own.
      placeholder_->deleteLater();
    }
    placeholder_ = nullptr;
  }
  QWidget* placeholder() const { return placeholder_; }

  // The number of the latest request for this view. Zero matches no request, as nextToken() starts
  // at 1.
  quint64 token = 0;

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (e->type() == QEvent::Resize && placeholder_ && watched == parent())
      placeholder_->setGeometry(static_cast<QWidget*>(parent())->rect());
    // The view still gets the event; the filter just watches.
    return false;
  }

 private:
  QPointer<QWidget> placeholder_;
};

quint64 nextToken() {
  static quint64 counter = 0;  // main thread only
  return ++counter;
}

}  // namespace

// One request waiting on a job. The view is a guarded pointer, since it may be destroyed while the
// job runs, and the identifier is kept to look up the result without asking the processor again.
struct WebImageManager::Waiter {
  QPointer<ImageView> view;
  quint64 token = 0;
  WebImageOptions options;
  QString processorId;
  Completion completion;
};

// The load of one address, shared by its waiters whatever their processors. Background blocks hold
// it but touch its fields only once back on the main thread, so it needs no lock.
struct WebImageManager::Job {
  QUrl url;
  QString urlKey;
  qreal scale = 1;
  QList<Waiter> waiters;
  struct Result {
    QImage image;
    ImageCacheType type = ImageCacheType::None;
  };
  // An entry with a null picture means the processor ran and gave nothing; no entry means it has
  // not been tried yet. advance() relies on the difference.
  QHash<QString, Result> results;  // by processor identifier
  QImage original;                 // decoded, once read or downloaded
  ImageCacheType originalType = ImageCacheType::None;
  bool busy = false;
  bool diskRead = false;
  bool downloaded = false;
  std::optional<UrlError> error;
};

WebImageManager::WebImageManager(QString diskFolder, qint64 memoryLimitBytes) : folder_(std::move(diskFolder)) {
  // Costs are counted in KiB, so the default 16 MiB becomes 16384. The floor of 1 covers limits
  // under 1024 bytes.
  memory_.setMaxCost(qMax<qint64>(1, memoryLimitBytes / 1024));
  QDir().mkpath(folder_);
}

WebImageManager::~WebImageManager() = default;

WebImageManager& WebImageManager::shared() {
  // Checked on each call, so an installed manager takes over even after the default one was made.
  // The default is never deleted and lasts until the process ends.
  if (WebImageManager* installed = g_installed.load()) return *installed;
  static WebImageManager* manager = new WebImageManager(Folders::caches() + QStringLiteral("/WebImageCache"));
  return *manager;
}

void WebImageManager::setSharedForTesting(WebImageManager* manager) { g_installed.store(manager); }

// An empty identifier stands for the original, so a processor that returned one would be treated
// as no processor at all. Otherwise the two parts are joined as "address@identifier".
QString WebImageManager::cacheKey(const QUrl& url, const QString& processorIdentifier) {
  const QString address = url.toString(QUrl::FullyEncoded);
  return processorIdentifier.isEmpty() ? address : address + QLatin1Char('@') + processorIdentifier;
}

QImage WebImageManager::memoryImage(const QUrl& url, const QString& processorIdentifier) const {
  const QImage* image = memory_.object(cacheKey(url, processorIdentifier));
  // The copy shares its pixels with the cached picture and stays valid if that entry is evicted
  // later.
  return image ? *image : QImage();
}

QString WebImageManager::diskPath(const QUrl& url, const QString& processorIdentifier) const {
  return folder_ + QLatin1Char('/') + fileName(cacheKey(url, processorIdentifier));
}

void WebImageManager::clearMemoryCache() { memory_.clear(); }

void WebImageManager::storeInMemory(const QString& key, const QImage& image) {
  if (image.isNull()) return;
  // The cache owns the new picture and evicts the least recently used ones to make room. 600 by
  // 600 pixels at 4 bytes are 1,440,000 bytes, a cost of 1406; one costing more than the whole
  // limit is not kept.
  memory_.insert(key, new QImage(image), qMax<qsizetype>(1, image.sizeInBytes() / 1024));
}

void WebImageManager::setImage(ImageView* view, const QUrl& url, QWidget* placeholder, const WebImageOptions& options,
                               Completion completion) {
  // The placeholder is owned from the moment of the call, so it is deleted even with no view to
  // put it in. The completion is not called.
  if (!view) {
    delete placeholder;
    return;
  }
  ViewState* state = ViewState::of(view);
  // Taken before any branch, so a memory hit or a refused address also outdates an earlier load
  // still running for this view.
  state->token = nextToken();
  const QString processorId = options.processor ? options.processor->identifier() : QString();

  if (!isWebUrl(url)) {
    state->setPlaceholder(placeholder);
    if (completion)
      Dispatch::main(view, [completion, url] { completion(WebImageResult{url, {}, ImageCacheType::None, {}}); });
    return;
  }
  if (const QImage hit = memoryImage(url, processorId); !hit.isNull()) {
    // A placeholder that is already installed is left to setPlaceholder(nullptr); deleting it here
    // as well would free it twice.
    if (placeholder != state->placeholder()) delete placeholder;
    state->setPlaceholder(nullptr);
    view->setImage(hit);
    if (completion)
      Dispatch::main(view, [completion, url, hit] { completion(WebImageResult{url, hit, ImageCacheType::Memory, {}}); });
    return;
  }
  state->setPlaceholder(placeholder);

  const QString urlKey = url.toString(QUrl::FullyEncoded);
  // Keyed by address without the processor, so two views wanting different corners of one picture
  // join the same job.
  std::shared_ptr<Job>& job = jobs_[urlKey];
  if (!job) {
    job = std::make_shared<Job>();
    job->url = url;
    job->urlKey = urlKey;
    job->scale = options.scaleFactor > 0 ? options.scaleFactor : 1;
  }
  // Queued before advance() runs, because advance() drops an idle job that has no waiters.
  job->waiters.append(Waiter{view, state->token, options, processorId, std::move(completion)});
  advance(job);
}

void WebImageManager::deliver(const Waiter& waiter, const WebImageResult& result) {
  ImageView* view = waiter.view;
  if (!view) return;
  ViewState* state = ViewState::of(view);
  // Comes before any change to the view: an outdated result must neither remove the newer
  // request's placeholder nor run the old completion.
  if (state->token != waiter.token) return;  // a later request took the view
  // A null result leaves the placeholder up but still reaches the completion.
  if (!result.image.isNull()) {
    state->removePlaceholder();
    view->setImage(result.image, waiter.options.fadeMs);
  }
  if (waiter.completion) waiter.completion(result);
}

// Called when a waiter joins and after each finished step. It serves whoever it can, then starts
// at most one step for the rest. A typical first load goes through readDisk, then download, then
// delivery.
void WebImageManager::advance(const std::shared_ptr<Job>& job) {
  // Whoever has a picture gets it.
  QList<Waiter> waiting;
  // The list is taken out first, because a completion may call setImage for the same address and
  // append to the job while this loop runs.
  const QList<Waiter> all = std::exchange(job->waiters, {});
  for (const Waiter& w : all) {
    const auto it = job->results.constFind(w.processorId);
    if (it == job->results.constEnd()) {
      waiting.append(w);
      continue;
    }
    deliver(w, WebImageResult{job->url, it->image, it->type, {}});
  }
  // Deliveries may have added waiters (a completion asking again).
  job->waiters = waiting + job->waiters;
  if (job->waiters.isEmpty()) {
    // A busy job stays registered, so new requests join it; the advance() at the end of its step
    // removes it if nobody is waiting then.
    if (!job->busy) jobs_.remove(job->urlKey);
    return;
  }
  if (job->busy) return;

  // One run per identifier: ten views with the same processor cost one processing.
  QHash<QString, ImageProcessorPtr> wanted;
  for (const Waiter& w : job->waiters)
    if (!wanted.contains(w.processorId)) wanted.insert(w.processorId, w.options.processor);

  // The original is tested first, so a processor that joined late, say during the download, works
  // from the picture in hand instead of fetching it again.
  if (!job->original.isNull()) {
    processOriginal(job, wanted);
  } else if (!job->diskRead) {
    readDisk(job, wanted);
  } else if (!job->downloaded) {
    download(job, wanted);
  } else {
    // Downloaded and still nothing: no picture for anyone waiting.
    jobs_.remove(job->urlKey);
    // The job is already unregistered here, so a completion that asks for the address again starts
    // a fresh load instead of joining this finished one.
    const QList<Waiter> failed = std::exchange(job->waiters, {});
    for (const Waiter& w : failed) deliver(w, WebImageResult{job->url, {}, ImageCacheType::None, job->error});
  }
}

namespace {
// Filled by one background block and read by the main-thread block it posts afterwards, so the two
// never use it at the same time.
struct Produced {
  QHash<QString, QImage> processed;  // by processor identifier
  QImage original;
};

// Off the main thread: each wanted processor applied to `original`, written to disk.
void processAll(Produced& out, const QImage& original, const QHash<QString, ImageProcessorPtr>& wanted,
                qreal scale, const std::function<QString(const QString&)>& pathFor) {
  for (auto it = wanted.begin(); it != wanted.end(); ++it) {
    // The unprocessed picture is not written here: download() stores it as the bytes received,
    // which avoids encoding it again.
    if (it.key().isEmpty()) {
      out.processed.insert(QString(), original);
      continue;
    }
    const QImage processed = it.value()->process(original, ImageProcessingOptions{scale});
    out.processed.insert(it.key(), processed);  // null: the processor gave nothing
    if (!processed.isNull()) {
      const QByteArray png = encodePng(processed);
      if (!png.isEmpty()) writeAtomically(pathFor(it.key()), png);
    }
  }
}
}  // namespace

void WebImageManager::readDisk(const std::shared_ptr<Job>& job, QHash<QString, ImageProcessorPtr> wanted) {
  // Set before the work is posted, so an advance() in the meantime only queues its waiter. The
  // values copied below spare the background block from reading members.
  job->busy = true;
  const QString folder = folder_;
  const QUrl url = job->url;
  const qreal scale = job->scale;
  auto pathFor = [folder, url](const QString& id) { return folder + QLatin1Char('/') + fileName(cacheKey(url, id)); };
  QPointer<WebImageManager> self(this);
  const BoundContext alive(this);  // made here, looked at from any thread
  Dispatch::global([self, alive, job, wanted, scale, pathFor] {
    auto produced = std::make_shared<Produced>();
    QHash<QString, ImageProcessorPtr> missing;
    // Wanted pictures are looked up one by one; some may be found while others go on to be made
    // from the original.
    for (auto it = wanted.begin(); it != wanted.end(); ++it) {
      const QImage image = decode(readFile(pathFor(it.key())), scale);
      if (image.isNull())
        missing.insert(it.key(), it.value());
      else
        produced->processed.insert(it.key(), image);
    }
    if (!missing.isEmpty()) {
      // The original may be on disk though the processed picture is not.
      produced->original = missing.contains(QString()) ? QImage() : decode(readFile(pathFor(QString())), scale);
      if (!produced->original.isNull()) processAll(*produced, produced->original, missing, scale, pathFor);
    }
    Dispatch::main(alive, [self, job, produced] {
      job->busy = false;
      job->diskRead = true;
      for (auto it = produced->processed.begin(); it != produced->processed.end(); ++it) {
        // A processor that gave nothing leaves no entry here, so advance() sends its waiter to
        // processOriginal(), which records the null.
        if (it->isNull()) continue;
        job->results.insert(it.key(), Job::Result{*it, ImageCacheType::Disk});
        self->storeInMemory(cacheKey(job->url, it.key()), *it);
      }
      if (!produced->original.isNull()) {
        job->original = produced->original;
        job->originalType = ImageCacheType::Disk;
      }
      self->advance(job);
    });
  });
}

void WebImageManager::processOriginal(const std::shared_ptr<Job>& job, QHash<QString, ImageProcessorPtr> wanted) {
  job->busy = true;
  const QString folder = folder_;
  const QUrl url = job->url;
  const qreal scale = job->scale;
  const QImage original = job->original;
  auto pathFor = [folder, url](const QString& id) { return folder + QLatin1Char('/') + fileName(cacheKey(url, id)); };
  QPointer<WebImageManager> self(this);
  const BoundContext alive(this);  // made here, looked at from any thread
  Dispatch::global([self, alive, job, wanted, scale, pathFor, original] {
    auto produced = std::make_shared<Produced>();
    processAll(*produced, original, wanted, scale, pathFor);
    Dispatch::main(alive, [self, job, produced] {
      job->busy = false;
      for (auto it = produced->processed.begin(); it != produced->processed.end(); ++it) {
        // Null pictures are recorded too. Without the entry, advance() would find the waiter
        // unanswered and start this same step over and over.
        job->results.insert(it.key(), Job::Result{*it, job->originalType});
        self->storeInMemory(cacheKey(job->url, it.key()), *it);
      }
      self->advance(job);
    });
  });
}

void WebImageManager::download(const std::shared_ptr<Job>& job, QHash<QString, ImageProcessorPtr> wanted) {
  job->busy = true;
  const QString folder = folder_;
  const QUrl url = job->url;
  const qreal scale = job->scale;
  // Worked out now, on the main thread, because the waiters may not be read from the background.
  // The file is kept if someone wants the plain picture or asked for the original to be cached.
  bool keepOriginal = wanted.contains(QString());
  for (const Waiter& w : job->waiters) keepOriginal = keepOriginal || w.options.cacheOriginalImage;
  auto pathFor = [folder, url](const QString& id) { return folder + QLatin1Char('/') + fileName(cacheKey(url, id)); };
  UrlRequest request;
  request.url = url;
  QPointer<WebImageManager> self(this);
  const BoundContext alive(this);  // made here, looked at from any thread
  UrlSession::shared().dataTask(request, [self, alive, job, wanted, scale, pathFor, keepOriginal](const UrlResult& reply) {
    // Decoding and the disk stay off the session's thread, which carries every request.
    Dispatch::global([self, alive, job, wanted, scale, pathFor, keepOriginal, reply] {
      auto produced = std::make_shared<Produced>();
      // A reply such as 404 leaves the original null without setting an error, so advance() ends
      // the job with neither picture nor error.
      const bool ok = !reply.error && reply.statusCode >= 200 && reply.statusCode < 300 && !reply.data.isEmpty();
      if (ok) produced->original = decode(reply.data, scale);
      if (!produced->original.isNull()) {
        // Written only after decoding succeeded, so a body that is not a picture never reaches the
        // disk.
        if (keepOriginal) writeAtomically(pathFor(QString()), reply.data);
        processAll(*produced, produced->original, wanted, scale, pathFor);
      }
      const std::optional<UrlError> error = reply.error;
      Dispatch::main(alive, [self, job, produced, error] {
        job->busy = false;
        // Set on failure as well, which is what lets advance() give up instead of downloading
        // again.
        job->downloaded = true;
        job->error = error;
        if (!produced->original.isNull()) {
          job->original = produced->original;
          job->originalType = ImageCacheType::None;
        }
        for (auto it = produced->processed.begin(); it != produced->processed.end(); ++it) {
          job->results.insert(it.key(), Job::Result{*it, ImageCacheType::None});
          self->storeInMemory(cacheKey(job->url, it.key()), *it);
        }
        self->advance(job);
      });
    });
  });
}

}  // namespace platform
