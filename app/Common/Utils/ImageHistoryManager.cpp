/*
 * Keeps a JSON list of records and, beside it, their pictures as PNG files that the records name.
 * A new picture is written before its record; one that cannot be written waits in
 * unwrittenPictures_, where lookups find it and each list write tries it again first. A full-size
 * load looks in the cache, then among the waiting pictures, then reads the file in the background
 * and returns to the main thread to cache and deliver it. Deleting covers the files and waiting
 * pictures; taking the record out of the list is left to the caller.
 */
#include "Common/Utils/ImageHistoryManager.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QUuid>

#include "Common/Utils/ReferenceDate.h"
#include "Common/Utils/StoreFile.h"
#include "Common/Utils/StoreFolder.h"
#include "Core/DebugLog.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Dispatch.h"

namespace {

constexpr const char* kOwner = "ImageHistoryManager";

using L = QLatin1StringView;

// The name becomes part of a path in the store's folder, so a record with any other kind of name
// fails to decode. An error already recorded is kept, since the first one tells the cause.
bool plainName(const QString& name, platform::JSONDecodeState& state, const char* key) {
  if (StoreFile::isPlainFileName(name)) return true;
  if (state.error.isEmpty())
    state.error = QStringLiteral("dataCorrupted at %1: \"%2\" is not a plain file name").arg(QLatin1String(key), name);
  return false;
}

}  // namespace

ImageHistory::ImageHistory(double date, QString imageName, std::optional<qint64> templateID,
                           std::optional<QString> templateImageName, std::optional<SizeType> size,
                           std::optional<QString> cover_url, std::optional<QString> image_url,
                           std::optional<bool> isSelected, std::optional<QString> categoryID,
                           std::optional<ResultType> type, std::optional<QString> gif_url)
    : date(date),
      imageName(std::move(imageName)),
      templateID(templateID),
      templateImageName(std::move(templateImageName)),
      size(size),
      cover_url(std::move(cover_url)),
      image_url(std::move(image_url)),
      isSelected(isSelected),
      categoryID(std::move(categoryID)),
      type(type),
      gif_url(std::move(gif_url)) {}

// Each picture name is checked right after it is read; an absent template picture name is
// accepted, a malformed one rejects the record.
bool ImageHistory::decode(platform::JSONKeyedContainer& c, ImageHistory& out) {
  return c.decode(L("date"), out.date) && c.decode(L("imageName"), out.imageName) &&
         plainName(out.imageName, c.state(), "imageName") && c.decodeIfPresent(L("templateID"), out.templateID) &&
         c.decodeIfPresent(L("templateImageName"), out.templateImageName) &&
         (!out.templateImageName || plainName(*out.templateImageName, c.state(), "templateImageName")) &&
         c.decodeIfPresent(L("size"), out.size) && c.decodeIfPresent(L("cover_url"), out.cover_url) &&
         c.decodeIfPresent(L("image_url"), out.image_url) && c.decodeIfPresent(L("isSelected"), out.isSelected) &&
         c.decodeIfPresent(L("categoryID"), out.categoryID) && c.decodeIfPresent(L("type"), out.type) &&
         c.decodeIfPresent(L("gif_url"), out.gif_url);
}

void ImageHistory::write(platform::JSONWriter& w) const {
  // An absent text leaves its key out, which decodeIfPresent() accepts on the next load.
  const auto text = [&w](const char* key, const std::optional<QString>& v) {
    if (!v) return;
    w.key(L(key));
    w.value(*v);
  };
  w.beginObject();
  w.key(L("date"));
  w.value(date);
  w.key(L("imageName"));
  w.value(imageName);
  if (templateID) {
    w.key(L("templateID"));
    w.value(*templateID);
  }
  text("templateImageName", templateImageName);
  if (size) {
    w.key(L("size"));
    w.value(rawValue(*size));
  }
  text("cover_url", cover_url);
  text("image_url", image_url);
  w.key(L("isSelected"));
  // Written as false whatever the record holds, so a selection is not carried into the next run.
  w.value(false);
  text("categoryID", categoryID);
  if (type) {
    w.key(L("type"));
    w.value(rawValue(*type));
  }
  text("gif_url", gif_url);
  w.endObject();
}

namespace {
ImageHistoryManager* g_historyOverride = nullptr;
}  // namespace

// An override set before the first call keeps the default folder from being opened at all.
ImageHistoryManager& ImageHistoryManager::shared() {
  if (g_historyOverride) return *g_historyOverride;
  // Lives for the whole process, like the files it keeps.
  static ImageHistoryManager* manager = new ImageHistoryManager(defaultFolder());
  return *manager;
}

void ImageHistoryManager::setSharedForTesting(ImageHistoryManager* manager) { g_historyOverride = manager; }

QString ImageHistoryManager::defaultFolder() {
  return StoreFolder::path(platform::Bundle::main().bundleIdentifier() + QStringLiteral(".imageHistory"));
}

ImageHistoryManager::ImageHistoryManager(QString folder, Clock clock, NameSource names)
    : baseURL_(std::move(folder)), clock_(std::move(clock)), names_(std::move(names)) {
  if (!clock_) clock_ = [] { return ReferenceDate::now(); };
  // By default a name is an upper-case UUID without braces, so that pictures do not overwrite each
  // other.
  if (!names_) names_ = [] { return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(); };
  QDir().mkpath(baseURL_);
  StoreFile::Loaded<ImageHistory> loaded = StoreFile(dbJSONURL()).loadList<ImageHistory>(kOwner);
  list = std::move(loaded.records);
  // What loaded replaces the damaged file at once (a copy of it was kept), so the skipped
  // records are not read, and kept aside, again at every start.
  if (loaded.rewrite) writeStore();
}

QString ImageHistoryManager::dbJSONURL() const { return baseURL_ + QStringLiteral("/db.json"); }

QString ImageHistoryManager::picturePath(const QString& name) const {
  // An empty path stands for "no file"; the reading and deleting methods test for it.
  if (!StoreFile::isPlainFileName(name)) return {};
  return baseURL_ + QLatin1Char('/') + name + QStringLiteral(".png");
}

void ImageHistoryManager::addHistory(const QImage& image, std::optional<qint64> templateID,
                                     const std::optional<QImage>& templateImage, std::optional<QString> cover_url,
                                     std::optional<QString> image_url, std::optional<SizeType> size,
                                     std::optional<QString> categoryID, std::optional<ResultType> type,
                                     std::optional<QString> gif_url) {
  // One name ties the record to its file: a name "A1" is stored in the list as it is, while the
  // file is "A1.png".
  const QString name = names_();
  savePicture(image, name);
  std::optional<QString> templateName;
  if (templateImage) {
    // The template picture gets a name of its own, as both files lie in the same folder.
    templateName = names_();
    savePicture(*templateImage, *templateName);
  }
  list.append(std::make_shared<ImageHistory>(clock_(), name, templateID, std::move(templateName), size,
                                             std::move(cover_url), std::move(image_url), false,
                                             std::move(categoryID), type, std::move(gif_url)));
  // Runs even when a picture above could not be written; it tries that picture again before
  // writing the list. It also clears the selection of every record.
  saveStore();
}

void ImageHistoryManager::savePicture(const QImage& image, const QString& name) {
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  if (image.isNull() || !image.save(&buffer, "PNG")) return;  // no PNG form: nothing to write
  QString error;
  if (StoreFile::writeAtomically(picturePath(name), png, &error)) return;
  debugLog(error, kOwner, "saveImage(_:name:)");
  // Kept under its file name until a later writeStore() gets it onto the disk. QImage shares its
  // pixels, so this copy is cheap.
  unwrittenPictures_.insert(name, image);
}

void ImageHistoryManager::saveStore() {
  // The records are shared, so whoever holds one sees its selection cleared too.
  for (const auto& record : list) record->isSelected = false;
  writeStore();
}

void ImageHistoryManager::writeStore() {
  // Pictures the disk refused earlier go first, so the list never names one that is not there
  // once there is room again.
  for (auto it = unwrittenPictures_.begin(); it != unwrittenPictures_.end();) {
    // Picture and name are copied out because erase() destroys the entry.
    const QImage image = it.value();
    const QString name = it.key();
    // Erased before saving, because savePicture() may insert the same key again, and an insertion
    // into a QHash can invalidate the iterator.
    it = unwrittenPictures_.erase(it);
    savePicture(image, name);  // back in the list when it fails again
    // A failed save has changed the hash, so `it` may no longer be used, and the rest would
    // probably fail as well. If A is written and B fails, B is back in the hash, C is not tried,
    // and both wait for the next write.
    if (unwrittenPictures_.contains(name)) break;
  }
  QString error;
  // The list is written even while some pictures still wait.
  if (!StoreFile(dbJSONURL()).writeList(list, &error)) debugLog(error, kOwner, "saveStore()");
}

// The cache has no lock: it is the main thread's alone.
#define ASSERT_CACHE_ON_MAIN() \
  Q_ASSERT_X(platform::Dispatch::isMainThread(), "ImageHistoryManager", "the picture cache is the main thread's")

// Q_ASSERT_X is normally compiled out of release builds, so callers must keep to the main thread
// themselves.
const LRUCache<QImage>& ImageHistoryManager::cache() const {
  ASSERT_CACHE_ON_MAIN();
  return cache_;
}

QHash<QString, QImage> ImageHistoryManager::cachedPictures() const {
  ASSERT_CACHE_ON_MAIN();
  return cache_.cacheMap();
}

// For a cached or waiting picture the completion runs before this returns; otherwise it runs later
// on the main thread. Callers must be ready for both orders.
void ImageHistoryManager::loadImage(const std::shared_ptr<ImageHistory>& record, platform::BoundContext context,
                                    ImageCompletion completion) {
  ASSERT_CACHE_ON_MAIN();
  if (const std::optional<QImage> cached = cache_.value(record->imageName)) {
    if (completion) completion(cached);
    return;
  }
  if (const auto unwritten = unwrittenPictures_.constFind(record->imageName); unwritten != unwrittenPictures_.cend()) {
    if (completion) completion(*unwritten);
    return;
  }
  // Path and name are copied here so that the background work does not touch the record. The
  // manager pointer is only passed along there; it is used on the main thread, in a call bound to
  // managerContext.
  platform::Dispatch::global([path = picturePath(record->imageName), name = record->imageName, manager = this,
                              managerContext = platform::BoundContext(this), context = std::move(context),
                              completion = std::move(completion)]() mutable {
    readAndDeliver(path, name, manager, managerContext, context, std::move(completion));
  });
}

namespace {

// What a cell `side` pixels square shows of `size` once it crops the middle: the whole
// picture scaled so its shorter edge is `side`.
QSize thumbnailSize(QSize size, int side) {
  // A 400 x 200 picture with side 100 becomes 200 x 100, leaving the middle 100 x 100 to show.
  // Smaller pictures are enlarged by the same rule.
  size.scale(side, side, Qt::KeepAspectRatioByExpanding);
  // At least one pixel each way, for instance when `side` is 0.
  return size.expandedTo(QSize(1, 1));
}

}  // namespace

// Scales a full picture already in memory when there is one, and otherwise reads the file. Unlike
// loadImage() it does not call the completion before returning, and the thumbnail is not put in
// the cache.
void ImageHistoryManager::loadThumbnail(const std::shared_ptr<ImageHistory>& record, int side,
                                        platform::BoundContext context, ImageCompletion completion) {
  ASSERT_CACHE_ON_MAIN();
  std::optional<QImage> held = cache_.value(record->imageName);
  if (!held)
    if (const auto unwritten = unwrittenPictures_.constFind(record->imageName); unwritten != unwrittenPictures_.cend())
      held = *unwritten;
  // Captures are initialised in the order written, so `path` must stay before `held`: it tests
  // `held` before that is moved from.
  platform::Dispatch::global([path = held ? QString() : picturePath(record->imageName), held = std::move(held), side,
                              context = std::move(context), completion = std::move(completion)]() mutable {
    QImage thumb = held ? held->scaled(thumbnailSize(held->size(), side), Qt::IgnoreAspectRatio,
                                       Qt::SmoothTransformation)
                        : readThumbnail(path, side);
    std::optional<QImage> image;
    // A null image, from a missing or unreadable file, reaches the completion as an empty
    // optional.
    if (!thumb.isNull()) image = std::move(thumb);
    platform::Dispatch::main(context, [image = std::move(image), completion = std::move(completion)] {
      if (completion) completion(image);
    });
  });
}

QImage ImageHistoryManager::readThumbnail(const QString& path, int side) {
  if (path.isEmpty()) return {};
  QImageReader reader(path);
  // Usually taken from the file's header without decoding the picture. It is invalid when the
  // format cannot tell; the picture is then decoded in full and scaled afterwards.
  const QSize size = reader.size();
  // The reader decodes and scales in one pass, smoothly, as QImage::scaled would; a format
  // that can decode smaller (JPEG) does so.
  if (size.isValid()) reader.setScaledSize(thumbnailSize(size, side));
  QImage image = reader.read();
  if (!image.isNull() && !size.isValid())
    image = image.scaled(thumbnailSize(image.size(), side), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  return image;
}

// Looks neither in the cache nor among the waiting pictures, and reads the file on the calling
// thread before returning. The result is still delivered through the main thread and cached there.
void ImageHistoryManager::loadImageFromDisk(const std::shared_ptr<ImageHistory>& record,
                                            platform::BoundContext context, ImageCompletion completion) {
  readAndDeliver(picturePath(record->imageName), record->imageName, this, platform::BoundContext(this),
                 std::move(context), std::move(completion));
}

// Does its reading on whatever thread calls it, so it leaves the manager's state alone and hands
// the result over to deliverRead().
void ImageHistoryManager::readAndDeliver(const QString& path, const QString& name, ImageHistoryManager* manager,
                                         platform::BoundContext managerContext, platform::BoundContext context,
                                         ImageCompletion completion) {
  QImage read;
  if (!path.isEmpty()) read.load(path);
  // Stays empty for an empty path or a failed read; the delivery goes ahead with it all the same.
  std::optional<QImage> image;
  if (!read.isNull()) image = std::move(read);
  // Bound to the manager, not to the receiver: a picture that was read is worth caching even if
  // its receiver has gone meanwhile.
  platform::Dispatch::main(managerContext, [manager, context, name, image = std::move(image),
                                           completion = std::move(completion)] {
    manager->deliverRead(name, image, context, completion);
  });
}

void ImageHistoryManager::deliverRead(const QString& name, const std::optional<QImage>& image,
                                      const platform::BoundContext& context, const ImageCompletion& completion) {
  ASSERT_CACHE_ON_MAIN();
  // Cached before the completion runs, so a completion that asks for the same picture again gets
  // it at once. A failed read is not remembered, and the next load tries the file again.
  if (image) cache_.insert(*image, name);
  // The receiver is checked only now, on the main thread, just before its completion would run.
  if (!context.isGone() && completion) completion(image);
}

// Reads on the calling thread and does not use the cache, so each call for a written picture loads
// the file again.
std::optional<QImage> ImageHistoryManager::templateImage(const std::shared_ptr<ImageHistory>& record) const {
  if (!record->templateImageName) return std::nullopt;
  if (const auto unwritten = unwrittenPictures_.constFind(*record->templateImageName);
      unwritten != unwrittenPictures_.cend())
    return *unwritten;
  const QString path = picturePath(*record->templateImageName);
  QImage image;
  if (path.isEmpty() || !image.load(path)) return std::nullopt;
  return image;
}

void ImageHistoryManager::deleteFiles(const std::shared_ptr<ImageHistory>& record) const {
  // Without this the next writeStore() would write a waiting picture to disk after its record was
  // deleted.
  forgetUnwritten(record);
  if (const QString path = picturePath(record->imageName); !path.isEmpty()) QFile::remove(path);
  if (record->templateImageName)
    if (const QString path = picturePath(*record->templateImageName); !path.isEmpty()) QFile::remove(path);
}

void ImageHistoryManager::deleteFilesInBackground(const std::shared_ptr<ImageHistory>& record) const {
  // Done on the calling thread because the hash of waiting pictures has no lock; only the file
  // removal goes to the background.
  forgetUnwritten(record);
  // The paths are worked out beforehand, so the background work does not need the record. An empty
  // one, from a name that was refused, is skipped there.
  QStringList paths{picturePath(record->imageName)};
  if (record->templateImageName) paths << picturePath(*record->templateImageName);
  platform::Dispatch::global([paths] {
    for (const QString& path : paths)
      if (!path.isEmpty()) QFile::remove(path);
  });
}

void ImageHistoryManager::forgetUnwritten(const std::shared_ptr<ImageHistory>& record) const {
  // Removing a name that is not waiting does nothing, so this suits records whose pictures were
  // written long ago.
  unwrittenPictures_.remove(record->imageName);
  if (record->templateImageName) unwrittenPictures_.remove(*record->templateImageName);
}
