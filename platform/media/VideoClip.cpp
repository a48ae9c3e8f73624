#include "platform/media/VideoClip.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <atomic>
#include <memory>
#include <mutex>

#include "platform/foundation/Dispatch.h"
#include "platform/foundation/DurableFile.h"
#include "platform/foundation/Folders.h"
#include "platform/media/VideoModule.h"
#include "platform/ui/PixelPicture.h"

namespace platform::VideoClip {
namespace {

// Set when the application object goes: work still queued then is given up.
std::atomic<bool> g_closing{false};

bool isResource(const QString& source) { return source.startsWith(QLatin1Char(':')); }

// A resource clip's copy: named by its content, so a changed clip never plays an older copy.
// The backend cannot read a resource itself.
QString copyOfResource(const QString& source, QString* error) {
  static std::mutex mutex;
  static QHash<QString, QString> copies;
  std::lock_guard lock(mutex);
  if (const auto it = copies.constFind(source); it != copies.constEnd() && QFileInfo::exists(*it)) return *it;
  QFile resource(source);
  if (!resource.open(QIODevice::ReadOnly)) {
    *error = QStringLiteral("no clip at %1").arg(source);
    return {};
  }
  const QByteArray bytes = resource.readAll();
  const QString folder = Folders::caches() + QStringLiteral("/clips");
  const QString suffix = source.mid(source.lastIndexOf(QLatin1Char('.')));
  const QString path = folder + QLatin1Char('/') +
                       QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex()) + suffix;
  if (QFileInfo(path).size() != bytes.size()) {
    QString why;
    if (!QDir().mkpath(folder)) why = QStringLiteral("the folder cannot be made");
    if (!why.isEmpty() || !DurableFile::replace(path, bytes, &why)) {
      *error = QStringLiteral("the clip %1 cannot be copied to %2: %3").arg(source, folder, why);
      return {};
    }
  }
  copies.insert(source, path);
  return path;
}

// Posters read ahead, until a loadPoster takes them over.
std::mutex g_aheadMutex;
QHash<QString, std::shared_future<QImage>> g_ahead;

std::shared_future<QImage> takePosterReadAhead(const QString& source) {
  std::lock_guard lock(g_aheadMutex);
  return g_ahead.take(source);
}

// A poster no older than its clip.
bool isFresh(const QString& poster, const QString& clip) {
  const QFileInfo p(poster);
  return p.isFile() && p.size() > 0 && p.lastModified() >= QFileInfo(clip).lastModified();
}

// The poster kept for `source`: a built-in clip's may also be built in as pixels ready to
// paint (see PixelPicture.h), read in place and its pages mapped in now, on this worker,
// rather than by the paint that shows it; else the picture file beside the clip. Any thread.
QImage readKeptPoster(const QString& source) {
  if (isResource(source)) {
    const QFileInfo clip(source);
    QImage pixels = readPixelPicture(clip.path() + QLatin1Char('/') + clip.completeBaseName() +
                                         QStringLiteral(".poster.pixels"),
                                     1);
    if (!pixels.isNull()) {
      mapInPixels(pixels);
      return pixels;
    }
  }
  return QImage(posterPath(source));
}

// On the queue: the poster kept beside `clip`, else its first picture, then kept there.
QImage takePoster(const QString& clip) {
  if (g_closing) return {};
  const QString path = posterPath(clip);
  if (isFresh(path, clip)) {
    QImage kept(path);
    if (!kept.isNull()) return kept;
  }
  QString why;
  const videomodule::Module* module = videomodule::load(&why);
  if (!module) return {};
  QImage image = module->firstFrame(clip, &why);
  if (image.isNull()) {
    qInfo("platform: no poster for %s: %s", qPrintable(clip), qPrintable(why));
    return {};
  }
  // Written whole or not at all; a clip in a folder of someone else's (or on a full disk)
  // is only shown.
  QByteArray jpeg;
  QBuffer buffer(&jpeg);
  if (buffer.open(QIODevice::WriteOnly) && image.save(&buffer, "JPG", 90)) DurableFile::replace(path, jpeg);
  return image;
}

}  // namespace

SerialQueue& queue() {
  // Closed with the application object, while the libraries its jobs use (image writers,
  // GStreamer) are all still there: what is running ends, the pipelines still held are let
  // go, posters not taken yet are given up. Never destroyed after that: nothing is left for it.
  static SerialQueue* const media = [] {
    auto* q = new SerialQueue(QStringLiteral("media"));
    qAddPostRoutine([] {
      g_closing = true;
      queue().shutdown();
    });
    return q;
  }();
  return *media;
}

QString playableFile(const QString& source, QString* error) {
  if (source.isEmpty()) {
    *error = QStringLiteral("no clip");
    return {};
  }
  if (isResource(source)) return copyOfResource(source, error);
  if (!QFileInfo(source).isFile()) {
    *error = QStringLiteral("no clip at %1").arg(source);
    return {};
  }
  return source;
}

QString posterPath(const QString& source) {
  const QFileInfo clip(source);
  return clip.path() + QLatin1Char('/') + clip.completeBaseName() + QStringLiteral(".poster.jpg");
}

Poster loadPoster(const QString& source, BoundContext context, std::function<void(const QImage&)> ready) {
  if (source.isEmpty()) return {};
  const bool kept = isResource(source) || isFresh(posterPath(source), source);
  // One read ahead of a clip changed since is of no use.
  std::shared_future<QImage> ahead = takePosterReadAhead(source);
  if (!kept) ahead = {};
  auto promise = std::make_shared<std::promise<QImage>>();
  Poster poster{ahead.valid() ? ahead : promise->get_future().share(), kept};
  auto finish = [promise, context, ready = std::move(ready)](const QImage& image) {
    promise->set_value(image);
    Dispatch::main(context, [ready, image] { ready(image); });
  };
  Dispatch::global([source, finish, kept, ahead] {
    // Read where it is kept (a resource clip's is built in), else taken from the clip.
    if (kept) {
      QImage image = ahead.valid() ? ahead.get() : readKeptPoster(source);
      if (!image.isNull()) {
        finish(image);
        return;
      }
    }
    queue().async([source, finish] {
      QString why;
      const QString clip = playableFile(source, &why);
      finish(clip.isEmpty() ? QImage() : takePoster(clip));
    });
  });
  return poster;
}

bool isPosterReadAhead(const QString& source) {
  std::lock_guard lock(g_aheadMutex);
  return g_ahead.contains(source);
}

void readPosterAhead(const QString& source) {
  if (source.isEmpty() || !(isResource(source) || isFresh(posterPath(source), source))) return;
  auto promise = std::make_shared<std::promise<QImage>>();
  {
    std::lock_guard lock(g_aheadMutex);
    if (g_ahead.contains(source)) return;
    g_ahead.insert(source, promise->get_future().share());
  }
  Dispatch::global([source, promise] { promise->set_value(readKeptPoster(source)); });
}

}  // namespace platform::VideoClip
