#include "Common/Utils/UtilsImageLoader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "Core/UtilsText.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/DurableFile.h"
#include "platform/foundation/Folders.h"

namespace Dispatch = platform::Dispatch;
using platform::UrlError;
using platform::UrlResult;

namespace {

// A body that may be a picture: a 2xx reply with bytes.
bool mayBePicture(const UrlResult& reply) {
  return !reply.error && reply.statusCode >= 200 && reply.statusCode < 300 && !reply.data.isEmpty();
}

// Writes `data` to `path` whole, unless a file is there. The path when written. The folder
// is made again when it went away (caches cleared under a running application); where it
// cannot be, the picture is simply not kept.
std::optional<QString> writeIfAbsent(const QString& path, const QByteArray& data) {
  if (QFile::exists(path)) return std::nullopt;
  QDir().mkpath(QFileInfo(path).absolutePath());
  if (!platform::DurableFile::replace(path, data)) return std::nullopt;
  return path;
}

}  // namespace

UtilsImageLoader& UtilsImageLoader::shared() {
  static UtilsImageLoader* loader =
      new UtilsImageLoader(platform::Folders::documents() + QStringLiteral("/img_cache"));
  return *loader;
}

UtilsImageLoader::UtilsImageLoader(QString cacheDir) : cacheDir_(std::move(cacheDir)) { QDir().mkpath(cacheDir_); }

QString UtilsImageLoader::diskPath(const QString& url) const { return cacheDir_ + QLatin1Char('/') + sha256Hex(url); }

std::optional<QUrl> UtilsImageLoader::webUrl(const QString& text) {
  const QUrl url(text, QUrl::StrictMode);
  const QString scheme = url.scheme().toLower();
  if (!url.isValid() || url.host().isEmpty() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
    return std::nullopt;
  return url;
}

std::optional<QString> UtilsImageLoader::saveToDisk(const QByteArray& data, const QString& url) const {
  return writeIfAbsent(diskPath(url), data);
}

void UtilsImageLoader::deliver(const QString& key, const QImage& image, const QObject* context,
                               Completion completion) {
  // Called on the main thread; the insertion waits for the main queue like the answer.
  const platform::BoundContext loader(this);
  Dispatch::main(context, [loader, this, key, image, completion = std::move(completion)] {
    Dispatch::mainOrNow(loader, [this, key, image] { memCache_.insert(image, key); });
    completion(image, std::nullopt);
  });
}

void UtilsImageLoader::loadImage(const std::optional<QString>& url, const QObject* context, Completion completion) {
  // Only pictures of web addresses enter the memory cache, so a hit needs no parsing.
  if (url && !memCache_.isEmpty())
    if (const std::optional<QImage> hit = memCache_.value(*url)) {
      deliver(*url, *hit, context, std::move(completion));
      return;
    }
  const std::optional<QUrl> address = url ? webUrl(*url) : std::nullopt;
  if (!address) {
    Dispatch::main(context, [completion = std::move(completion)] { completion(QImage(), std::nullopt); });
    return;
  }
  const QString key = *url;

  const platform::BoundContext loader(this);
  const platform::BoundContext asker(context);
  const QString path = diskPath(key);
  // Answers with a picture: into memory, then to the asker, on the main queue.
  auto found = [loader, this, key, completion](const QImage& image) {
    Dispatch::main(loader, [this, key, image] { memCache_.insert(image, key); });
    return [completion, image] { completion(image, std::nullopt); };
  };
  Dispatch::global([asker, key, path, address = *address, completion, found] {
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) {
      const QImage image = QImage::fromData(file.readAll());
      if (!image.isNull()) {
        Dispatch::main(asker, found(image));
        return;
      }
    }
    platform::UrlRequest request;
    request.url = address;
    platform::UrlSession::shared().dataTask(request, [asker, key, path, completion, found](const UrlResult& reply) {
      // Decoding and writing stay off the session's thread, which carries every request.
      Dispatch::global([asker, key, path, completion, found, reply] {
        if (reply.error || reply.data.isEmpty()) {
          Dispatch::main(asker, [completion, error = reply.error] { completion(QImage(), error); });
          return;
        }
        const QImage image = mayBePicture(reply) ? QImage::fromData(reply.data) : QImage();
        if (image.isNull()) {
          Dispatch::main(asker, [completion] { completion(QImage(), std::nullopt); });
          return;
        }
        writeIfAbsent(path, reply.data);
        Dispatch::main(asker, found(image));
      });
    });
  });
}

void UtilsImageLoader::download(const QUrl& url, const QObject* context, DownloadCompletion completion) {
  const platform::BoundContext loader(this);
  const platform::BoundContext asker(context);
  const QString path = diskPath(url.toString());
  platform::UrlRequest request;
  request.url = url;
  Dispatch::global([loader, asker, path, request, completion = std::move(completion)] {
    platform::UrlSession::shared().dataTask(request, [loader, asker, path, completion](const UrlResult& reply) {
      Dispatch::global([loader, asker, path, completion, reply] {
        // The answer is dropped when the loader is gone by the time it reaches the main queue.
        const auto answer = [loader, asker, completion](std::optional<QString> file, QImage image,
                                                         std::optional<UrlError> error) {
          Dispatch::main(asker, [loader, completion, file, image, error] {
            Dispatch::mainOrNow(loader, [completion, file, image, error] { completion(file, image, error); });
          });
        };
        if (reply.error || reply.data.isEmpty()) {
          answer(std::nullopt, QImage(), reply.error);
          return;
        }
        const QImage image = mayBePicture(reply) ? QImage::fromData(reply.data) : QImage();
        if (image.isNull()) {
          answer(std::nullopt, QImage(), std::nullopt);
          return;
        }
        answer(writeIfAbsent(path, reply.data), image, std::nullopt);
      });
    });
  });
}
