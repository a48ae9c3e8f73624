#pragma once
// The loader of whole pictures that a flow needs as a picture (the finished picture of a
// job): a memory cache of 50 entries, then a disk cache in "img_cache" of the documents
// folder, then the network. Files are named by the SHA-256 of the address text and written
// atomically; nothing ever expires.
//
// A reply that is not 2xx, or a body that is not a picture, gives no picture and no error,
// and nothing is written. Decoding and disk writes run on the global queue; every
// completion and every memory insertion run on the main queue.

#include <QByteArray>
#include <QImage>
#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

#include "Common/Utils/LRUCache.h"
#include "platform/foundation/UrlSession.h"

class UtilsImageLoader : public QObject {
  Q_OBJECT
 public:
  using Completion = std::function<void(const QImage& image, const std::optional<platform::UrlError>& error)>;
  using DownloadCompletion = std::function<void(const std::optional<QString>& file, const QImage& image,
                                                const std::optional<platform::UrlError>& error)>;

  static constexpr int kMemoryCapacity = 50;

  // The process-wide loader, made on first use (its folder under the documents folder).
  static UtilsImageLoader& shared();
  // A loader keeping its files in `cacheDir` (created when missing; a failure is ignored:
  // writes then fail and every load downloads).
  explicit UtilsImageLoader(QString cacheDir);

  QString cacheDir() const { return cacheDir_; }
  const LRUCache<QImage>& memCache() const { return memCache_; }
  // The file a picture of `url` (the text as given) is kept in.
  QString diskPath(const QString& url) const;

  // The picture of `url`: memory, disk, then network. `completion` runs exactly once, on
  // the main queue and later than the call, unless `context` is gone by then. An absent
  // address, or one that is not absolute http(s), answers no picture and no error.
  void loadImage(const std::optional<QString>& url, const QObject* context, Completion completion);

  // Writes `data` as the file of `url` unless that file exists. The file when this call
  // wrote it; none when it existed or the write failed. Any thread.
  std::optional<QString> saveToDisk(const QByteArray& data, const QString& url) const;

  // Always downloads (no cache look-up, and the memory cache is left alone), then answers
  // on the main queue with the file `saveToDisk` wrote (none when it existed), the
  // picture, and the transport error.
  void download(const QUrl& url, const QObject* context, DownloadCompletion completion);

  // The absolute http(s) address of `text`, or none.
  static std::optional<QUrl> webUrl(const QString& text);

 private:
  void deliver(const QString& key, const QImage& image, const QObject* context, Completion completion);

  QString cacheDir_;
  LRUCache<QImage> memCache_{kMemoryCapacity};
};
