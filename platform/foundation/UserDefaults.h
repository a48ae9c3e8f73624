#pragma once
// A small typed key-value store kept in one JSON file, written atomically on every
// change. Any text is a valid key. Registered defaults answer for keys never set and
// are not persisted. Thread-safe.

#include <QByteArray>
#include <QMutex>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <memory>

namespace platform {

class UserDefaults {
 public:
  explicit UserDefaults(QString filePath);

  // The store of the application (in the settings folder).
  static UserDefaults& standard();
  // Tests: replace the standard store by one at `filePath` (empty: back to the real one).
  static void resetStandardForTesting(const QString& filePath = {});

  void registerDefaults(const QVariantMap& defaults);

  // The stored value, else the registered default, else an invalid QVariant.
  QVariant object(const QString& key) const;
  bool contains(const QString& key) const;  // stored (not registered)
  bool boolForKey(const QString& key) const;
  qint64 integerForKey(const QString& key) const;
  double doubleForKey(const QString& key) const;
  // Text values and numbers as text; a null QString when absent or of another type.
  QString stringForKey(const QString& key) const;
  QByteArray dataForKey(const QString& key) const;

  // Stores `value` (bool, integer, double, text, bytes, lists and maps of those).
  // An invalid QVariant removes the key.
  void set(const QString& key, const QVariant& value);
  void remove(const QString& key);
  // Whether the last write reached the disk.
  bool lastWriteSucceeded() const;
  const QString& filePath() const { return path_; }

 private:
  QVariant lookup(const QString& key) const;
  void load();
  bool persistLocked();
  QString path_;
  mutable QMutex mutex_;
  QVariantMap values_;
  QVariantMap defaults_;
  bool lastWriteOk_ = true;
};

}  // namespace platform
