#pragma once
// The JSON file of a local store ({"list": [record, ...]}, or another name for the list),
// read so that no torn file or bad record loses the user's data, and written atomically.
//
// Each record is decoded on its own; one that breaks its rules is skipped and the others
// load in order. A file that cannot be read, does not parse, or whose root is not an object
// with the list array loads empty and is renamed aside; a file with bad records is copied
// aside before the store rewrites it with what loaded. A kept file is never replaced:
// "db.json.corrupt", then "db.json.2.corrupt", "db.json.3.corrupt"...

#include <QByteArray>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

#include "platform/foundation/JSONDecoder.h"
#include "platform/foundation/JSONWriter.h"

class StoreFile {
 public:
  explicit StoreFile(QString path) : path_(std::move(path)) {}
  const QString& path() const { return path_; }

  template <typename T>
  struct Loaded {
    QList<std::shared_ptr<T>> records;  // the stores share their records with every holder
    bool read = false;     // the file was there and its list could be read
    qsizetype skipped = 0;  // records of the list that did not decode
    bool rewrite = false;  // records were skipped and the file kept aside: write back what loaded
  };

  // Reads the file's records as `T` (a missing file is an empty store). `owner` names the
  // store in console lines.
  template <platform::JSONDecodable T>
  Loaded<T> loadList(const char* owner) const {
    return loadList<T>(kListKey, owner);
  }
  // The same, for records under `key`.
  template <platform::JSONDecodable T>
  Loaded<T> loadList(QLatin1StringView key, const char* owner) const;

  // Writes {"list": records} (or {key: records}) compactly over the file, atomically (each
  // record by its write(JSONWriter&)). False, with the reason, when it could not.
  template <typename T>
  bool writeList(const QList<std::shared_ptr<T>>& records, QString* error) const {
    return writeList(records, kListKey, error);
  }
  template <typename T>
  bool writeList(const QList<std::shared_ptr<T>>& records, QLatin1StringView key, QString* error) const;

  // Writes `bytes` to `path` so that a reader sees the old file or the whole new one; a
  // write that fails (a full disk too) leaves the old file as it was.
  static bool writeAtomically(const QString& path, const QByteArray& bytes, QString* error);

  // Whether a stored picture name names a file inside the store's folder and nothing else:
  // not empty, not "." or "..", no "/" or "\\". Files are removed by these names.
  static bool isPlainFileName(const QString& name);

 private:
  static constexpr QLatin1StringView kListKey{"list"};
  enum class Keep { Rename, Copy };
  // The parsed file, whose root is an object with an array under `key`; none when there is
  // no file, or when it is wholly unreadable (it is then kept aside).
  std::optional<platform::JSONDocument> readList(QLatin1StringView key, const char* owner) const;
  // False when no kept file could be made.
  bool keepAside(Keep how, const QString& reason, const char* owner) const;

  QString path_;
};

template <platform::JSONDecodable T>
StoreFile::Loaded<T> StoreFile::loadList(QLatin1StringView key, const char* owner) const {
  Loaded<T> loaded;
  const std::optional<platform::JSONDocument> document = readList(key, owner);
  if (!document) return loaded;
  loaded.read = true;
  const platform::JSONValue list = document->root().member(key);
  loaded.records.reserve(list.size());
  int skipped = 0;
  qsizetype i = 0;
  QString firstError;
  for (const platform::JSONValue value : list.elements()) {
    platform::JSONDecodeState state;
    auto record = std::make_shared<T>();
    if (!value.isNull() && platform::decodeJSONValue(value, *record, state)) {
      loaded.records.append(std::move(record));
    } else if (skipped++ == 0) {
      firstError = QStringLiteral("record %1: %2").arg(i).arg(value.isNull() ? QStringLiteral("null") : state.error);
    }
    ++i;
  }
  loaded.skipped = skipped;
  if (skipped > 0) {
    // Without a kept copy the skipped records would be lost to the rewrite: leave the file.
    loaded.rewrite = keepAside(
        Keep::Copy, QStringLiteral("%1 of %2 records are unreadable (%3)").arg(skipped).arg(list.size()).arg(firstError),
        owner);
  }
  return loaded;
}

template <typename T>
bool StoreFile::writeList(const QList<std::shared_ptr<T>>& records, QLatin1StringView key, QString* error) const {
  platform::JSONWriter writer;
  writer.beginObject();
  writer.key(key);
  writer.beginArray();
  for (const std::shared_ptr<T>& record : records) record->write(writer);
  writer.endArray();
  writer.endObject();
  return writeAtomically(path_, writer.take(), error);
}
