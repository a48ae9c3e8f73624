#pragma once
// The history of generated pictures: each picture as a PNG file, and its record in the index
// "db.json", in the history folder of the application's data. The result screen adds a record per
// result; the history screens list the records, change their selection marks in place,
// remove records from the list and then save it.

#include <QHash>
#include <QImage>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

#include "Common/Utils/LRUCache.h"
#include "Common/Utils/ResultType.h"
#include "Common/Utils/SizeType.h"
#include "platform/foundation/BoundContext.h"
#include "platform/foundation/JSONDecoder.h"
#include "platform/foundation/JSONWriter.h"

// One generated picture. Shared: every holder sees a change made through another.
class ImageHistory {
 public:
  ImageHistory() = default;
  ImageHistory(double date, QString imageName, std::optional<qint64> templateID,
               std::optional<QString> templateImageName, std::optional<SizeType> size,
               std::optional<QString> cover_url, std::optional<QString> image_url, std::optional<bool> isSelected,
               std::optional<QString> categoryID, std::optional<ResultType> type, std::optional<QString> gif_url);

  // Fixed when the record is made; background work reads only the two picture names.
  double date = 0;  // seconds since 1 January 2001 UTC, kept exactly as stored
  QString imageName;  // the picture is imageName + ".png"
  std::optional<qint64> templateID;
  std::optional<QString> templateImageName;  // a second picture, templateImageName + ".png"
  std::optional<SizeType> size;
  std::optional<QString> cover_url;
  std::optional<QString> image_url;
  // May change later, on the main thread.
  std::optional<bool> isSelected;  // absent counts as not selected
  std::optional<QString> categoryID;
  std::optional<ResultType> type;
  std::optional<QString> gif_url;

  // "date" and "imageName" are required; a picture name that is not a plain file name, a
  // size outside 0 to 3 or an unknown type fails the record.
  static bool decode(platform::JSONKeyedContainer& c, ImageHistory& out);
  // Only keys with values; "isSelected" is always written, as false.
  void write(platform::JSONWriter& writer) const;
};

class ImageHistoryManager : public QObject {
  Q_OBJECT
 public:
  using Clock = std::function<double()>;        // now, in seconds since the reference date
  using NameSource = std::function<QString()>;  // a fresh picture name
  using ImageCompletion = std::function<void(const std::optional<QImage>& image)>;

  static constexpr int kCacheCapacity = 15;

  // The process-wide history, in the default folder, loaded on first use.
  static ImageHistoryManager& shared();
  // Tests: a history of their own in place of the shared one (nullptr puts it back).
  static void setSharedForTesting(ImageHistoryManager* manager);
  // The data folder + "/" + bundle identifier + ".imageHistory" (see StoreFolder).
  static QString defaultFolder();

  // Loads the history kept in `folder` (created when missing). Without a clock, dates are
  // the scheduler's wall clock; without a name source, names are upper-case UUID texts.
  explicit ImageHistoryManager(QString folder, Clock clock = {}, NameSource names = {});

  // Oldest first. Read and changed on the main thread; call saveStore() after a change.
  QList<std::shared_ptr<ImageHistory>> list;

  const QString& baseURL() const { return baseURL_; }
  QString dbJSONURL() const;

  // Writes the picture (and the template picture, under a second name) as PNG, appends a
  // record dated now and saves. The record is added even when a picture cannot be written:
  // the picture then stays in memory, is shown from there, and is written with the next
  // save of the store.
  void addHistory(const QImage& image, std::optional<qint64> templateID, const std::optional<QImage>& templateImage,
                  std::optional<QString> cover_url, std::optional<QString> image_url, std::optional<SizeType> size,
                  std::optional<QString> categoryID, std::optional<ResultType> type, std::optional<QString> gif_url);

  // Clears every selection mark, then writes the whole list. A failure is only logged.
  void saveStore();

  // The record's picture: from the memory cache at once, else read on the global queue and
  // delivered on the main queue (and cached when it was read). The delivery is dropped when
  // `context` is gone by then (a null context binds to nothing); the picture is still cached.
  void loadImage(const std::shared_ptr<ImageHistory>& record, platform::BoundContext context,
                 ImageCompletion completion);
  // Reads the record's picture on the calling thread (any thread; a caller off the main
  // thread binds its context where it lives), then caches and delivers it on the main queue.
  void loadImageFromDisk(const std::shared_ptr<ImageHistory>& record, platform::BoundContext context,
                         ImageCompletion completion);
  // The record's picture at `side` pixels on its shorter edge (aspect kept, smooth), for a
  // square cell that crops it: read and scaled in one job on the global queue and delivered
  // on the main queue, dropped when `context` is gone. A picture held in memory is scaled
  // from there. The full picture is not kept: the caller keeps what it asked for.
  void loadThumbnail(const std::shared_ptr<ImageHistory>& record, int side, platform::BoundContext context,
                     ImageCompletion completion);
  // The picture at `path` decoded straight to `side` pixels on its shorter edge; any thread.
  static QImage readThumbnail(const QString& path, int side);
  // The record's second picture, read at once; none when it names none or it cannot be read.
  std::optional<QImage> templateImage(const std::shared_ptr<ImageHistory>& record) const;

  // Removes the record's picture files (not the record); failures are ignored.
  void deleteFiles(const std::shared_ptr<ImageHistory>& record) const;
  void deleteFilesInBackground(const std::shared_ptr<ImageHistory>& record) const;

  // The memory cache, keyed by image name; main thread only (checked in debug builds). A
  // copy of its pictures does not count as a use.
  const LRUCache<QImage>& cache() const;
  QHash<QString, QImage> cachedPictures() const;

  // The file of a stored picture name; empty for a name that is not a plain file name.
  QString picturePath(const QString& name) const;

 private:
  void savePicture(const QImage& image, const QString& name);
  void writeStore();
  void forgetUnwritten(const std::shared_ptr<ImageHistory>& record) const;
  // Reads a stored picture where it is called and hands it to `manager` on the main queue
  // while `managerContext` (the manager itself) lives; both contexts were taken on the
  // thread that asked.
  static void readAndDeliver(const QString& path, const QString& name, ImageHistoryManager* manager,
                             platform::BoundContext managerContext, platform::BoundContext context,
                             ImageCompletion completion);
  void deliverRead(const QString& name, const std::optional<QImage>& image, const platform::BoundContext& context,
                   const ImageCompletion& completion);

  QString baseURL_;
  Clock clock_;
  NameSource names_;
  LRUCache<QImage> cache_{kCacheCapacity};
  // Pictures of listed records that the disk did not take yet, by name; main thread.
  mutable QHash<QString, QImage> unwrittenPictures_;
};
