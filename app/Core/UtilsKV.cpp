/*
 * Gives two namespaces the same three getters over shared private readers, so a key reads alike
 * through either. Every read registers its default first and then asks the store, which is how a
 * missing key yields the caller's default while a stored value wins.
 */
#include "Core/UtilsKV.h"

#include "platform/foundation/UserDefaults.h"

using platform::UserDefaults;

namespace {
QString readString(const QString& key, const QString& def) {
  UserDefaults& d = UserDefaults::standard();
  // Must come before the read, which has no default argument of its own.
  d.registerDefaults({{key, def}});
  return d.stringForKey(key);
}
bool readBool(const QString& key, bool def) {
  UserDefaults& d = UserDefaults::standard();
  d.registerDefaults({{key, def}});
  return d.boolForKey(key);
}
qint64 readInt(const QString& key, qint64 def) {
  UserDefaults& d = UserDefaults::standard();
  // Wrapped explicitly as a qint64, so the default keeps its full 64-bit range.
  d.registerDefaults({{key, QVariant::fromValue<qint64>(def)}});
  return d.integerForKey(key);
}
}  // namespace

namespace UtilsKV {
QString getString(const QString& key, const QString& def) { return readString(key, def); }
bool getBool(const QString& key, bool def) { return readBool(key, def); }
qint64 getInt(const QString& key, qint64 def) { return readInt(key, def); }
}  // namespace UtilsKV

namespace UtilsStore {
QString getString(const QString& key, const QString& def) { return readString(key, def); }
bool getBool(const QString& key, bool def) { return readBool(key, def); }
qint64 getInt(const QString& key, qint64 def) { return readInt(key, def); }
}  // namespace UtilsStore
