#pragma once
// The user's photo library: the pictures of a folder and its subfolders. On this machine
// the folder is the XDG pictures folder, or the one named by PELLORA_PHOTO_LIBRARY; a
// missing folder is an empty library. Hidden files and folders and symbolic links are not
// part of it. An asset's identifier is its file's path.
//
// Access is the platform's photo authorisation (MediaAuthorization, read-and-write level):
// without it the library looks empty. Tests install a library on a folder of their own.

#include <QDateTime>
#include <QImage>
#include <QList>
#include <QMutex>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

#include "platform/media/MediaAuthorization.h"

class QFileSystemWatcher;

namespace platform {

struct PhotoAsset {
  QString localIdentifier;  // the file's path
  // The file's modification time: it survives copying and syncing, where birth times are
  // often missing.
  QDateTime creationDate;
  QSize pixelSize;  // upright

  bool operator==(const PhotoAsset& o) const { return localIdentifier == o.localIdentifier; }
};

class PhotoLibraryChangeObserver {
 public:
  virtual ~PhotoLibraryChangeObserver() = default;
  // On the main thread, after files of the library's folders changed.
  virtual void photoLibraryDidChange() = 0;
};

class PhotoLibrary {
 public:
  using ChangeCompletion = std::function<void(bool success, const std::optional<QString>& error)>;

  explicit PhotoLibrary(QString folder);
  virtual ~PhotoLibrary();
  PhotoLibrary(const PhotoLibrary&) = delete;
  PhotoLibrary& operator=(const PhotoLibrary&) = delete;

  // The library in force: the installed one, else the user's.
  static PhotoLibrary& shared();
  // Installs `l` (not owned); nullptr restores the user's.
  static void setSharedForTesting(PhotoLibrary* l);
  // PELLORA_PHOTO_LIBRARY when set, else the XDG pictures folder.
  static QString defaultFolder();

  const QString& folder() const { return folder_; }

  // Photo access at the read-and-write level; see MediaAuthorization for the request.
  static AuthorizationStatus authorizationStatus();
  static void requestAuthorization(std::function<void(AuthorizationStatus)> handler);

  // Photo access asked without naming a level, as callers that only add pictures do. This
  // machine keeps one photo status, and that is the answer (limited stays limited), after
  // the prompt while nothing was decided (a prompt closed unanswered leaves it undecided).
  // The answer comes on a worker thread.
  virtual void requestAuthorizationWithoutAccessLevel(std::function<void(AuthorizationStatus)> handler);

  // One change of the library: a new picture per image of `images`, in this order (the
  // library lists them oldest first among themselves), each encoded as PNG and written
  // atomically into the folder off the main thread. All or nothing: when one cannot be written, those written before it
  // are removed again. One completion, on the main queue unless `context` is gone by then:
  // success, or failure with the error's text. Without photo access (authorised or
  // limited), or with nothing to add, nothing is written and the completion fails.
  virtual void performChanges(const QList<QImage>& images, const QObject* context, ChangeCompletion completion);

  // The picture files, newest first (then by name). Readable pictures only: each file's
  // header is read for its upright size. Blocking: run it off the main thread.
  QList<PhotoAsset> fetchAssets() const;

  // Adds `image` to the library: a new PNG file in its folder (made when missing), written
  // atomically off the main thread. `completion` gets no error, or the error's text, on the
  // main queue, unless `context` is gone by then. Without photo access (authorised or
  // limited) nothing is written and the completion gets the error.
  virtual void save(const QImage& image, const QObject* context,
                    std::function<void(const std::optional<QString>& error)> completion);

  // Main thread. Observers are not owned; unregister before going away.
  void registerChangeObserver(PhotoLibraryChangeObserver* observer);
  void unregisterChangeObserver(PhotoLibraryChangeObserver* observer);

 protected:
  // The save and the change themselves, for a library that judged access already.
  void writePicture(const QImage& image, const QObject* context,
                    std::function<void(const std::optional<QString>& error)> completion, bool allowed);
  void writeChange(const QList<QImage>& images, const QObject* context, ChangeCompletion completion, bool allowed);

 private:
  void watch(const QStringList& folders);
  QString folder_;
  QList<PhotoLibraryChangeObserver*> observers_;
  std::unique_ptr<QFileSystemWatcher> watcher_;
  // Folders seen by the last scan, for the watcher.
  mutable QMutex scannedMutex_;
  mutable QStringList scannedFolders_;
};

}  // namespace platform
