/*
 * Keeps a photo library in plain files: adding pictures writes new PNG files on a worker, and
 * listing walks the folder tree afresh on each call. Access is judged before a write is handed
 * over, and outcomes return through the main dispatch. A scan records the folders it visited under
 * a mutex, and registering an observer reads that record to choose what to watch, so scanning
 * first extends the watch to subfolders.
 */
#include "platform/media/PhotoLibrary.h"

#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QImageReader>
#include <QSet>
#include <QStandardPaths>
#include <QUuid>

#include <algorithm>
#include <atomic>

#include "platform/foundation/Dispatch.h"
#include "platform/foundation/DurableFile.h"
#include "platform/media/PhotoReader.h"

namespace platform {
namespace {

std::atomic<PhotoLibrary*> g_override{nullptr};

// Writes `image` as a PNG file at `path`, whole or not at all. The reason when it could not.
std::optional<QString> writePng(const QString& path, const QImage& image) {
  // Encoding goes to memory first, so a picture that cannot be encoded never touches the file at
  // `path`.
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  if (!image.save(&buffer, "PNG")) return QStringLiteral("The picture could not be written: it cannot be encoded.");
  QString error;
  if (!DurableFile::replace(path, png, &error)) return QStringLiteral("The picture could not be written: ") + error;
  return std::nullopt;
}

// Built once, in lower case, so a caller must lower-case the suffix it looks up: photo.JPG is
// found as jpg.
const QSet<QString>& pictureSuffixes() {
  static const QSet<QString> suffixes = [] {
    QSet<QString> s;
    for (const QByteArray& f : QImageReader::supportedImageFormats()) s.insert(QString::fromLatin1(f).toLower());
    // Vector drawings and icons are not photos.
    for (const char* no : {"svg", "svgz", "ico", "icns", "cur", "pdf", "xbm", "xpm"}) s.remove(QLatin1String(no));
    return s;
  }();
  return suffixes;
}

}  // namespace

PhotoLibrary::PhotoLibrary(QString folder) : folder_(std::move(folder)) {}

PhotoLibrary::~PhotoLibrary() = default;

QString PhotoLibrary::defaultFolder() {
  const QString env = qEnvironmentVariable("PELLORA_PHOTO_LIBRARY");
  if (!env.isEmpty()) return env;
  return QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
}

PhotoLibrary& PhotoLibrary::shared() {
  // The user's library is built on the first call without an override. Its folder is settled then,
  // and later changes of the environment variable have no effect.
  if (PhotoLibrary* l = g_override.load()) return *l;
  static PhotoLibrary user(defaultFolder());
  return user;
}

void PhotoLibrary::setSharedForTesting(PhotoLibrary* l) { g_override.store(l); }

AuthorizationStatus PhotoLibrary::authorizationStatus() {
  return MediaAuthorization::shared().status(MediaKind::Photos);
}

void PhotoLibrary::requestAuthorization(std::function<void(AuthorizationStatus)> handler) {
  MediaAuthorization::shared().request(MediaKind::Photos, std::move(handler));
}

void PhotoLibrary::save(const QImage& image, const QObject* context,
                        std::function<void(const std::optional<QString>& error)> completion) {
  const AuthorizationStatus access = authorizationStatus();
  writePicture(image, context, std::move(completion),
               access == AuthorizationStatus::Authorized || access == AuthorizationStatus::Limited);
}

void PhotoLibrary::writePicture(const QImage& image, const QObject* context,
                                std::function<void(const std::optional<QString>& error)> completion, bool allowed) {
  const BoundContext asker(context);
  // Refusals found right here and results from the worker share this path. An empty completion is
  // allowed.
  const auto deliver = [asker, completion](std::optional<QString> error) {
    Dispatch::main(asker, [completion, error = std::move(error)] {
      if (completion) completion(error);
    });
  };
  if (!allowed) {
    deliver(QStringLiteral("The app is not allowed to add photos to the library."));
    return;
  }
  if (image.isNull()) {
    deliver(QStringLiteral("There is no picture to save."));
    return;
  }
  // The worker gets a copy of the folder instead of `this`, so the library may be destroyed while
  // a write is still waiting.
  const QString folder = folder_;
  Dispatch::global([image, folder, deliver] {
    if (!QDir().mkpath(folder)) {
      deliver(QStringLiteral("The photo library's folder cannot be made."));
      return;
    }
    // A name no other picture has: the time first, so the folder lists in order.
    const QString name = QStringLiteral("Pellora_%1_%2.png")
                             .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_HHmmss_zzz")),
                                  QUuid::createUuid().toString(QUuid::Id128).left(8).toUpper());
    deliver(writePng(QDir(folder).filePath(name), image));
  });
}

void PhotoLibrary::requestAuthorizationWithoutAccessLevel(std::function<void(AuthorizationStatus)> handler) {
  MediaAuthorization::shared().request(MediaKind::Photos, std::move(handler));
}

void PhotoLibrary::performChanges(const QList<QImage>& images, const QObject* context,
                                  ChangeCompletion completion) {
  const AuthorizationStatus access = authorizationStatus();
  writeChange(images, context, std::move(completion),
              access == AuthorizationStatus::Authorized || access == AuthorizationStatus::Limited);
}

void PhotoLibrary::writeChange(const QList<QImage>& images, const QObject* context, ChangeCompletion completion,
                               bool allowed) {
  const BoundContext asker(context);
  const auto deliver = [asker, completion](std::optional<QString> error) {
    Dispatch::main(asker, [completion, error = std::move(error)] {
      if (completion) completion(!error, error);
    });
  };
  if (!allowed) {
    deliver(QStringLiteral("The app is not allowed to add photos to the library."));
    return;
  }
  if (images.isEmpty()) {
    deliver(QStringLiteral("There is no picture to save."));
    return;
  }
  const QString folder = folder_;
  Dispatch::global([images, folder, deliver] {
    if (!QDir().mkpath(folder)) {
      deliver(QStringLiteral("The photo library's folder cannot be made."));
      return;
    }
    // One time stamp for the change and a running number: the names sort in the change's
    // order, and each file is a little younger than the one before it.
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_HHmmss_zzz"));
    // The tag, eight hex digits shared by the whole change, keeps apart two changes made in the
    // same millisecond.
    const QString tag = QUuid::createUuid().toString(QUuid::Id128).left(8).toUpper();
    const QDateTime base = QDateTime::currentDateTime();
    QStringList written;
    for (qsizetype i = 0; i < images.size(); ++i) {
      // The first arg call fills %1 and %2 together, the second fills %3 padded to four digits:
      // index 7 becomes 0007, so 0010 sorts after it by name.
      const QString path =
          QDir(folder).filePath(QStringLiteral("Pellora_%1_%2_%3.png").arg(stamp, tag).arg(i, 4, 10, QLatin1Char('0')));
      std::optional<QString> error;
      if (images[i].isNull())
        error = QStringLiteral("Picture %1 of the change is empty.").arg(i + 1);
      else
        error = writePng(path, images[i]);
      // The failed picture is not yet in `written`, so only the earlier ones are removed.
      // Returning here keeps the completion to a single call.
      if (error) {
        for (const QString& done : written) QFile::remove(done);
        deliver(*error);
        return;
      }
      // ReadWrite opens the file without truncating it, which WriteOnly alone would do. Picture i
      // gets base plus i milliseconds, so a newest-first listing shows three added pictures as 2,
      // 1, 0. Failing to open it does not fail the change.
      QFile f(path);
      if (f.open(QIODevice::ReadWrite))
        f.setFileTime(base.addMSecs(i), QFileDevice::FileModificationTime);
      written.append(path);
    }
    deliver(std::nullopt);
  });
}

QList<PhotoAsset> PhotoLibrary::fetchAssets() const {
  const AuthorizationStatus access = authorizationStatus();
  if (access != AuthorizationStatus::Authorized && access != AuthorizationStatus::Limited) return {};
  QList<PhotoAsset> assets;
  QStringList folders;
  // A queue of folders still to visit replaces recursion. Subfolders join at the end, and since
  // links are skipped the walk cannot loop back on itself.
  QStringList pending{folder_};
  const QSet<QString>& suffixes = pictureSuffixes();
  while (!pending.isEmpty()) {
    const QString dirPath = pending.takeFirst();
    QDir dir(dirPath);
    if (!dir.exists()) continue;
    folders.append(dirPath);
    // Hidden entries are left out by the filter; links are checked one by one, since the
    // filter keeps links to files.
    const QFileInfoList entries =
        dir.entryInfoList(QDir::Dirs | QDir::Files | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDir::Name);
    for (const QFileInfo& fi : entries) {
      if (fi.isSymLink() || fi.fileName().startsWith(QLatin1Char('.'))) continue;
      if (fi.isDir()) {
        pending.append(fi.absoluteFilePath());
        continue;
      }
      if (!suffixes.contains(fi.suffix().toLower())) continue;
      const QSize size = PhotoReader::uprightSize(fi.absoluteFilePath());
      // A picture suffix is not enough: a file whose header gives no size is left out.
      if (!size.isValid()) continue;
      assets.append(PhotoAsset{fi.absoluteFilePath(), fi.lastModified(), size});
    }
  }
  std::sort(assets.begin(), assets.end(), [](const PhotoAsset& a, const PhotoAsset& b) {
    // Names break ties between equal times, and the full path breaks ties between equal names in
    // different subfolders. std::sort is not stable, so the order must not be left open.
    if (a.creationDate != b.creationDate) return a.creationDate > b.creationDate;
    const QString na = QFileInfo(a.localIdentifier).fileName(), nb = QFileInfo(b.localIdentifier).fileName();
    if (na != nb) return na < nb;
    return a.localIdentifier < b.localIdentifier;
  });
  {
    // Scans may run on workers while registration reads this list on the main thread.
    QMutexLocker lock(&scannedMutex_);
    scannedFolders_ = folders;
  }
  return assets;
}

void PhotoLibrary::registerChangeObserver(PhotoLibraryChangeObserver* observer) {
  // A second registration of the same observer is ignored, so it is told once per change and one
  // unregister call removes it.
  if (!observer || observers_.contains(observer)) return;
  observers_.append(observer);
  if (!watcher_) {
    watcher_ = std::make_unique<QFileSystemWatcher>();
    QObject::connect(watcher_.get(), &QFileSystemWatcher::directoryChanged, watcher_.get(), [this] {
      // An observer may unregister itself while being told.
      const auto observers = observers_;
      // The check against the live list skips an observer that an earlier one unregistered, which
      // may be destroyed by now.
      for (PhotoLibraryChangeObserver* o : observers)
        if (observers_.contains(o)) o->photoLibraryDidChange();
    });
  }
  QStringList folders;
  {
    QMutexLocker lock(&scannedMutex_);
    folders = scannedFolders_;
  }
  if (folders.isEmpty()) folders.append(folder_);
  watch(folders);
}

void PhotoLibrary::unregisterChangeObserver(PhotoLibraryChangeObserver* observer) {
  observers_.removeAll(observer);
  // Dropping the watcher with the last observer also drops its paths; the next registration starts
  // a new one.
  if (observers_.isEmpty()) watcher_.reset();
}

// Needs a watcher, which registration makes first. Folders only get added: one already watched is
// left alone, and one that does not exist is skipped.
void PhotoLibrary::watch(const QStringList& folders) {
  QStringList fresh;
  const QStringList watched = watcher_->directories();
  for (const QString& f : folders)
    if (QFileInfo(f).isDir() && !watched.contains(f)) fresh.append(f);
  if (!fresh.isEmpty()) watcher_->addPaths(fresh);
}

}  // namespace platform
