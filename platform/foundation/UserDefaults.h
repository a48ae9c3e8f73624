#pragma once
// A small typed key-value store kept in one JSON file. Any text is a valid key.
// Registered defaults answer for keys never set and are not persisted. Thread-safe.
//
// A change is in memory at once; the file follows in one coalesced write on the store's
// own serial queue a moment later, so changes made in a burst (or on the main thread)
// cost one write, off the caller's thread. synchronize() writes before it returns; the
// standard store is synchronized at quit and when the application enters the
// background. Every write is atomic (a temporary file renamed over the old one), so a
// kill at any moment leaves a file that parses and holds at least what the last
// synchronize() wrote.

#include <QByteArray>
#include <QMutex>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <condition_variable>
#include <memory>
#include <mutex>

#include "platform/foundation/Dispatch.h"

namespace platform {

class UserDefaults {
 public:
  // How long a change waits for others before the file is written.
  static constexpr int kCoalesceMs = 100;

  // A store over `filePath` reads it after any other live store of the same file has
  // written what it still holds.
  explicit UserDefaults(QString filePath, int coalesceMs = kCoalesceMs);
  // Writes what is still pending.
  ~UserDefaults();
  UserDefaults(const UserDefaults&) = delete;
  UserDefaults& operator=(const UserDefaults&) = delete;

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
  // An invalid QVariant removes the key. Returns without touching the file.
  void set(const QString& key, const QVariant& value);
  void remove(const QString& key);
  // Writes every change made so far, on the calling thread, before it returns; true when
  // the file holds them. Any thread.
  bool synchronize();
  // synchronize() for every store alive in the process (quit, background).
  static void synchronizeAll();
  // Whether the last write reached the disk.
  bool lastWriteSucceeded() const;
  // How many times the file has been written.
  int writeCount() const;
  const QString& filePath() const { return path_; }

 private:
  QVariant lookup(const QString& key) const;
  void load();
  void scheduleWriteLocked();
  void waitOutCoalescing();
  QString path_;
  const int coalesceMs_;
  mutable QMutex mutex_;
  QVariantMap values_;
  QVariantMap defaults_;
  quint64 generation_ = 0;  // changes made
  quint64 written_ = 0;     // the generation the file holds
  bool writeScheduled_ = false;
  bool lastWriteOk_ = true;
  int writeCount_ = 0;
  std::mutex writeMutex_;  // one write at a time, whichever thread
  std::mutex windowMutex_;
  std::condition_variable windowCv_;
  bool hurry_ = false;  // under windowMutex_: the store is going, write now
  SerialQueue queue_;   // last: its thread stops before the rest goes away
};

}  // namespace platform
