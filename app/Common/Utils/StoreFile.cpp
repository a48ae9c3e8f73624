/*
 * Turns a store's JSON file into a parsed document, or sets the file aside and returns none.
 * readList checks existence, opening, reading, parsing and the shape of the root in that order,
 * and a failure after the existence check goes to keepAside with its reason. The record loader
 * also calls keepAside, to copy a file that holds bad records, and its result decides whether the
 * store may be rewritten.
 */
#include "Common/Utils/StoreFile.h"

#include <QFile>
#include <QFileInfo>

#include "Core/DebugLog.h"
#include "platform/foundation/DurableFile.h"

namespace {
constexpr int kMostKeptFiles = 10000;
constexpr const char* kLoadName = "init()";

QString keptName(const QString& path, int n) {
  return n == 1 ? path + QStringLiteral(".corrupt") : path + QStringLiteral(".%1.corrupt").arg(n);
}
}  // namespace

std::optional<platform::JSONDocument> StoreFile::readList(QLatin1StringView key, const char* owner) const {
  QFile file(path_);
  if (!file.exists()) return std::nullopt;  // a store never written: nothing to keep
  if (!file.open(QIODevice::ReadOnly)) {
    keepAside(Keep::Rename, QStringLiteral("it cannot be opened (%1)").arg(file.errorString()), owner);
    return std::nullopt;
  }
  const QByteArray bytes = file.readAll();
  if (file.error() != QFileDevice::NoError) {
    // The reason is built before close(), which clears the error text. The file is closed before
    // the rename because Windows refuses to rename a file that is still open.
    const QString reason = QStringLiteral("it cannot be read (%1)").arg(file.errorString());
    file.close();
    keepAside(Keep::Rename, reason, owner);
    return std::nullopt;
  }
  file.close();

  platform::JSONDecodeState state;
  std::optional<platform::JSONDocument> document = platform::parseJSONDocument(bytes, state);
  if (!document) {
    keepAside(Keep::Rename, state.error, owner);
    return std::nullopt;
  }
  const platform::JSONValue root = document->root();
  // A missing member and one of another type fail alike: {"list": {}} is moved aside too.
  if (!root.member(key).isArray()) {
    keepAside(Keep::Rename,
              root.isObject() ? QStringLiteral("it has no \"%1\" array").arg(key) : QStringLiteral("its root is not an object"),
              owner);
    return std::nullopt;
  }
  return document;
}

bool StoreFile::keepAside(Keep how, const QString& reason, const char* owner) const {
  const QString name = QFileInfo(path_).fileName();
  // With "db.json.corrupt" present, n = 1 is passed over and n = 2 tries "db.json.2.corrupt". A
  // name taken between the check and the call also leads on to the next number.
  for (int n = 1; n <= kMostKeptFiles; ++n) {
    const QString target = keptName(path_, n);
    if (QFileInfo::exists(target)) continue;
    // Neither call replaces an existing file, so a kept file is never lost to a later one.
    const bool kept = how == Keep::Rename ? QFile::rename(path_, target) : QFile::copy(path_, target);
    if (kept) {
      debugLog(QStringLiteral("\"%1\" could not be read whole, %2; %3 as \"%4\"")
                   .arg(name, reason, how == Keep::Rename ? QStringLiteral("moved aside") : QStringLiteral("a copy kept"),
                        QFileInfo(target).fileName()),
               owner, kLoadName);
      return true;
    }
    if (!QFileInfo::exists(target)) break;  // failed for another reason than the name
  }
  debugLog(QStringLiteral("\"%1\" could not be read whole, %2; it could not be kept aside").arg(name, reason), owner,
           kLoadName);
  return false;
}

bool StoreFile::writeAtomically(const QString& path, const QByteArray& bytes, QString* error) {
  return platform::DurableFile::replace(path, bytes, error);
}

// The backslash is refused on every platform, even where a file name may contain one.
bool StoreFile::isPlainFileName(const QString& name) {
  return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
         !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\'));
}
