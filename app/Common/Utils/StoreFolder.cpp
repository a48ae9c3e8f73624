#include "Common/Utils/StoreFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>

#include "Core/DebugLog.h"
#include "platform/foundation/DurableFile.h"
#include "platform/foundation/Folders.h"

namespace StoreFolder {
namespace {

constexpr const char* kOwner = "StoreFolder";
constexpr const char* kMoveName = "move";

// Left in the old folder once its copy is complete: the old folder may go.
const QString kMark = QStringLiteral(".moved");
// The copy on its way, beside the store's new place.
const QString kStaging = QStringLiteral(".moving");

bool exists(const QString& path) { return QFileInfo::exists(path); }

int renameFolder(const QString& from, const QString& to) {
  return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0 ? 0 : errno;
}

// Copies every file of `from` but the mark into `to`, each written whole.
bool copyFiles(const QString& from, const QString& to, QString* error) {
  if (!QDir().mkpath(to)) {
    *error = QStringLiteral("\"%1\" cannot be made").arg(to);
    return false;
  }
  const QFileInfoList files = QDir(from).entryInfoList(QDir::Files | QDir::Hidden | QDir::System);
  for (const QFileInfo& file : files) {
    if (file.fileName() == kMark) continue;
    QFile source(file.filePath());
    if (!source.open(QIODevice::ReadOnly)) {
      *error = QStringLiteral("\"%1\" cannot be read (%2)").arg(file.filePath(), source.errorString());
      return false;
    }
    const QByteArray bytes = source.readAll();
    if (source.error() != QFileDevice::NoError) {
      *error = QStringLiteral("\"%1\" cannot be read (%2)").arg(file.filePath(), source.errorString());
      return false;
    }
    if (!platform::DurableFile::replace(to + QLatin1Char('/') + file.fileName(), bytes, error)) return false;
  }
  return true;
}

// Removes the old folder, its mark last: until the mark goes, a start that finds what is
// left knows that it may finish the removal.
void removeMoved(const QString& folder) {
  const QFileInfoList entries = QDir(folder).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
  for (const QFileInfo& entry : entries) {
    if (entry.fileName() == kMark) continue;
    if (entry.isDir() && !entry.isSymLink())
      QDir(entry.filePath()).removeRecursively();
    else
      QFile::remove(entry.filePath());
  }
  QFile::remove(folder + QLatin1Char('/') + kMark);
  QDir().rmdir(folder);
}

}  // namespace

QString move(const QString& oldParent, const QString& newParent, const QString& name, bool byCopy) {
  const QString from = oldParent + QLatin1Char('/') + name;
  const QString to = newParent + QLatin1Char('/') + name;
  const QString staging = to + kStaging;
  if (exists(to)) {
    // The store is in its place: what a move cut short after its copy left behind goes.
    if (exists(staging)) QDir(staging).removeRecursively();
    if (exists(from + QLatin1Char('/') + kMark)) removeMoved(from);
    return to;
  }
  if (!exists(from)) {
    if (exists(staging)) QDir(staging).removeRecursively();
    return to;  // nothing to move: a new store
  }
  // A copy cut short is made again, or not needed any more.
  if (exists(staging)) QDir(staging).removeRecursively();
  QDir().mkpath(newParent);
  if (!byCopy) {
    const int code = renameFolder(from, to);
    if (code == 0) {
      debugLog(QStringLiteral("\"%1\" moved to \"%2\"").arg(from, to), kOwner, kMoveName);
      return to;
    }
    if (code != EXDEV) {
      debugLog(QStringLiteral("\"%1\" cannot be moved to \"%2\" (%3); it stays").arg(from, to, qt_error_string(code)),
               kOwner, kMoveName);
      return from;
    }
  }
  // Across file systems: a whole copy first, then one rename puts it in place.
  QString error;
  if (copyFiles(from, staging, &error) &&
      platform::DurableFile::replace(from + QLatin1Char('/') + kMark, QByteArray(), &error)) {
    if (const int code = renameFolder(staging, to); code == 0) {
      removeMoved(from);
      debugLog(QStringLiteral("\"%1\" copied to \"%2\"").arg(from, to), kOwner, kMoveName);
      return to;
    } else {
      error = QStringLiteral("\"%1\" cannot be renamed (%2)").arg(staging, qt_error_string(code));
    }
  }
  QDir(staging).removeRecursively();
  QFile::remove(from + QLatin1Char('/') + kMark);
  debugLog(QStringLiteral("\"%1\" cannot be moved to \"%2\": %3; it stays").arg(from, to, error), kOwner, kMoveName);
  return from;
}

QString path(const QString& name) { return move(platform::Folders::caches(), platform::Folders::data(), name); }

}  // namespace StoreFolder
