/*
 * Keeps values in memory behind mutex_ and lets the JSON file catch up through numbered
 * generations. set() changes values_, raises generation_ and queues one delayed write;
 * synchronize() snapshots the map, writes it and records in written_ which generation reached the
 * disk. Typed getters go through object() and convert whatever type they find, since a value may
 * have another type after a reload. Locks are taken in the order g_liveMutex, writeMutex_, mutex_,
 * and the file is written without mutex_ held, so readers don't wait for the disk.
 */
#include "platform/foundation/UserDefaults.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <chrono>
#include <vector>

#include "platform/foundation/DurableFile.h"
#include "platform/foundation/Folders.h"
#include "platform/foundation/Termination.h"

namespace platform {
namespace {

// Bytes are kept as {"$data": Base64}; everything else is plain JSON.
const QString kDataTag = QStringLiteral("$data");

// Recurses through lists and maps so that bytes nested at any depth get the tag. A string list
// becomes a plain array, so after a reload it is a QVariantList.
QJsonValue toJson(const QVariant& v) {
  switch (v.metaType().id()) {
    case QMetaType::QByteArray: {
      QJsonObject o;
      o.insert(kDataTag, QString::fromLatin1(v.toByteArray().toBase64()));
      return o;
    }
    case QMetaType::QVariantList: {
      QJsonArray a;
      for (const QVariant& item : v.toList()) a.append(toJson(item));
      return a;
    }
    case QMetaType::QStringList: {
      QJsonArray a;
      for (const QString& item : v.toStringList()) a.append(item);
      return a;
    }
    case QMetaType::QVariantMap: {
      QJsonObject o;
      const QVariantMap m = v.toMap();
      for (auto it = m.begin(); it != m.end(); ++it) o.insert(it.key(), toJson(it.value()));
      return o;
    }
    default:
      return QJsonValue::fromVariant(v);
  }
}

QVariant fromJson(const QJsonValue& j) {
  if (j.isObject()) {
    const QJsonObject o = j.toObject();
    // The tag must be the sole key and hold text: {"$data": "AAE="} becomes two bytes, while the
    // same object with a second key stays a map.
    if (o.size() == 1 && o.contains(kDataTag) && o.value(kDataTag).isString())
      return QByteArray::fromBase64(o.value(kDataTag).toString().toLatin1());
    QVariantMap m;
    for (auto it = o.begin(); it != o.end(); ++it) m.insert(it.key(), fromJson(it.value()));
    return m;
  }
  if (j.isArray()) {
    QVariantList l;
    for (const QJsonValue& item : j.toArray()) l.append(fromJson(item));
    return l;
  }
  if (j.isDouble()) {
    const double d = j.toDouble();
    // JSON doesn't tell 3 from 3.0, so whole numbers come back as qint64 and a stored double 3.0
    // returns as integer 3, while 2.5 stays a double. The limit lies just under 2^53, below which
    // a double holds each integer exactly.
    if (d == double(qint64(d)) && std::abs(d) < 9.0e15) return QVariant::fromValue<qint64>(qint64(d));
    return d;
  }
  return j.toVariant();
}

QJsonObject toJsonObject(const QVariantMap& values) {
  QJsonObject o;
  for (auto it = values.begin(); it != values.end(); ++it) o.insert(it.key(), toJson(it.value()));
  return o;
}

std::unique_ptr<UserDefaults>& standardSlot() {
  static std::unique_ptr<UserDefaults> s;
  return s;
}
QMutex g_standardMutex;

// Every live store, so that a store opened over a file sees what another still holds, and
// quit and background can write them all. Never destroyed: stores that are statics of
// their own leave it during exit.
std::mutex g_liveMutex;
std::vector<UserDefaults*>& liveStores() {
  static auto* const stores = new std::vector<UserDefaults*>;
  return *stores;
}

}  // namespace

UserDefaults::UserDefaults(QString filePath, int coalesceMs)
    : path_(std::move(filePath)), coalesceMs_(coalesceMs), queue_(QStringLiteral("userDefaults")) {
  // Held until this store is listed, so two stores opening at once can't both miss each other.
  // Paths are compared as text, so two spellings of one file don't match.
  std::lock_guard lock(g_liveMutex);
  for (UserDefaults* other : liveStores())
    if (other->path_ == path_) other->synchronize();
  load();
  liveStores().push_back(this);
}

UserDefaults::~UserDefaults() {
  {
    // Leaving the list comes first: it waits for a running synchronizeAll() and keeps later ones
    // from reaching a store that is being destroyed.
    std::lock_guard lock(g_liveMutex);
    std::erase(liveStores(), this);
  }
  {
    std::lock_guard lock(windowMutex_);
    // Set under windowMutex_ so that a wait about to begin sees the flag and can't miss the
    // wake-up.
    hurry_ = true;
  }
  windowCv_.notify_all();
  queue_.shutdown();
  // Covers changes no queued write has taken; with nothing pending it returns without touching the
  // file.
  synchronize();
}

UserDefaults& UserDefaults::standard() {
  QMutexLocker lock(&g_standardMutex);
  auto& slot = standardSlot();
  if (!slot) {
    slot = std::make_unique<UserDefaults>(Folders::settings() + "/defaults.json");
    // Nothing waits in memory past the end of the process.
    static const bool hooked = [] {
      Termination::addFinalWrite([] { UserDefaults::synchronizeAll(); });
      return true;
    }();
    (void)hooked;
  }
  return *slot;
}

void UserDefaults::synchronizeAll() {
  // Held through the whole loop: a store's destructor blocks on this mutex, so no pointer dangles
  // while its store is being written.
  std::lock_guard lock(g_liveMutex);
  for (UserDefaults* store : liveStores()) store->synchronize();
}

void UserDefaults::resetStandardForTesting(const QString& filePath) {
  QMutexLocker lock(&g_standardMutex);
  auto& slot = standardSlot();
  // The new store is built before the old one is destroyed, so over the same path its constructor
  // first makes the old one write. References from an earlier standard() dangle afterwards.
  slot = filePath.isEmpty() ? nullptr : std::make_unique<UserDefaults>(filePath);
}

// Runs only in the constructor, before other threads can know the store, hence no lock. It leaves
// generation_ alone, so a store just read has nothing to write.
void UserDefaults::load() {
  QFile f(path_);
  if (!f.exists()) return;
  if (!f.open(QIODevice::ReadOnly)) {
    qWarning() << "user defaults: cannot read" << path_;
    return;
  }
  const QByteArray bytes = f.readAll();
  f.close();
  QJsonParseError err{};
  const QJsonDocument doc = QJsonDocument::fromJson(bytes, &err);
  // Valid JSON with an array at the top counts as unreadable too, since keys need an object.
  if (err.error != QJsonParseError::NoError || !doc.isObject()) {
    // Keep the unreadable file aside rather than overwrite it at the next write.
    const QString aside = path_ + ".corrupt";
    // QFile::copy() refuses to overwrite, so an older copy has to go first.
    QFile::remove(aside);
    QFile::copy(path_, aside);
    qWarning() << "user defaults: unreadable file kept as" << aside;
    return;
  }
  const QJsonObject o = doc.object();
  for (auto it = o.begin(); it != o.end(); ++it) values_.insert(it.key(), fromJson(it.value()));
}

bool UserDefaults::synchronize() {
  // One write at a time: a later snapshot is never overwritten by an earlier one.
  std::lock_guard writing(writeMutex_);
  QVariantMap snapshot;
  quint64 generation = 0;
  {
    QMutexLocker lock(&mutex_);
    // Nothing changed since the last good write. A fresh store returns true here without creating
    // a file.
    if (written_ == generation_) return lastWriteOk_;
    snapshot = values_;  // shared, not copied: later changes detach from it
    generation = generation_;
  }
  const QByteArray bytes = QJsonDocument(toJsonObject(snapshot)).toJson(QJsonDocument::Compact);
  QDir().mkpath(QFileInfo(path_).absolutePath());
  // A failed write leaves the old file; the values stay in memory, unwritten, so the next
  // change or synchronize() writes them again.
  QString error;
  const bool ok = DurableFile::replace(path_, bytes, &error);
  if (!ok) qWarning("user defaults: %s", qPrintable(error));
  QMutexLocker lock(&mutex_);
  lastWriteOk_ = ok;
  ++writeCount_;
  // Records the generation of the snapshot, not the current one. If set() raises generation_ from
  // 5 to 6 during the write, written_ becomes 5 and the next synchronize() writes again.
  if (ok) written_ = generation;
  return ok;
}

// The caller holds mutex_. The generation rises even when a write is already scheduled, or
// synchronize() would take the new change for written.
void UserDefaults::scheduleWriteLocked() {
  ++generation_;
  if (writeScheduled_) return;  // the write on its way takes this change too
  writeScheduled_ = true;
  queue_.async([this] {
    waitOutCoalescing();
    {
      QMutexLocker lock(&mutex_);
      // Cleared before the snapshot is taken: a change arriving after this schedules its own
      // write, and an earlier one is in the snapshot. Clearing it after the write could strand a
      // change made in between.
      writeScheduled_ = false;
    }
    synchronize();
  });
}

void UserDefaults::waitOutCoalescing() {
  std::unique_lock lock(windowMutex_);
  // The window opens when the queued task starts, and later changes don't extend it, so steady
  // changes can't postpone the write forever. The predicate ignores spurious wake-ups and ends the
  // wait at once if hurry_ is already set.
  windowCv_.wait_for(lock, std::chrono::milliseconds(coalesceMs_), [this] { return hurry_; });
}

// Merges into earlier registrations, the newer value winning for a repeated key. No write is
// scheduled.
void UserDefaults::registerDefaults(const QVariantMap& defaults) {
  QMutexLocker lock(&mutex_);
  for (auto it = defaults.begin(); it != defaults.end(); ++it) defaults_.insert(it.key(), it.value());
}

// The caller holds mutex_.
QVariant UserDefaults::lookup(const QString& key) const {
  auto it = values_.constFind(key);
  if (it != values_.constEnd()) return *it;
  return defaults_.value(key);
}

QVariant UserDefaults::object(const QString& key) const {
  QMutexLocker lock(&mutex_);
  return lookup(key);
}

bool UserDefaults::contains(const QString& key) const {
  QMutexLocker lock(&mutex_);
  return values_.contains(key);
}

bool UserDefaults::boolForKey(const QString& key) const {
  const QVariant v = object(key);
  if (v.metaType().id() == QMetaType::QString) {
    const QString s = v.toString().trimmed().toLower();
    // QVariant's own conversion would take "no" for true. Here " YES " and "2" are true, while
    // "no", "on" and "1.5" are false because they don't parse as a nonzero integer.
    return s == "yes" || s == "true" || s.toLongLong() != 0;
  }
  return v.isValid() && v.toBool();
}

qint64 UserDefaults::integerForKey(const QString& key) const {
  const QVariant v = object(key);
  // Truncates toward zero where QVariant would round: 2.7 gives 2, not 3. Text takes the same
  // route, so "2.7" also gives 2 and "abc" gives 0.
  if (v.metaType().id() == QMetaType::Double) return qint64(v.toDouble());
  if (v.metaType().id() == QMetaType::QString) return qint64(v.toString().trimmed().toDouble());
  return v.isValid() ? v.toLongLong() : 0;
}

double UserDefaults::doubleForKey(const QString& key) const {
  const QVariant v = object(key);
  return v.isValid() ? v.toDouble() : 0.0;
}

QString UserDefaults::stringForKey(const QString& key) const {
  const QVariant v = object(key);
  switch (v.metaType().id()) {
    case QMetaType::QString:
      return v.toString();
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Bool:
      return v.toString();
    default:
      return QString();
  }
}

QByteArray UserDefaults::dataForKey(const QString& key) const {
  const QVariant v = object(key);
  return v.metaType().id() == QMetaType::QByteArray ? v.toByteArray() : QByteArray();
}

void UserDefaults::set(const QString& key, const QVariant& value) {
  QMutexLocker lock(&mutex_);
  if (!value.isValid())
    values_.remove(key);
  else
    values_.insert(key, value);
  // Scheduled even if the value is the same or the removed key was absent.
  scheduleWriteLocked();
}

void UserDefaults::remove(const QString& key) { set(key, QVariant()); }

bool UserDefaults::lastWriteSucceeded() const {
  QMutexLocker lock(&mutex_);
  return lastWriteOk_;
}

int UserDefaults::writeCount() const {
  QMutexLocker lock(&mutex_);
  return writeCount_;
}

}  // namespace platform
