#pragma once
// User-defaults getters: each registers its single default in the volatile registration
// domain, then reads the standard user defaults. Writers use the user defaults directly.

#include <QString>

namespace UtilsKV {
QString getString(const QString& key, const QString& defaultValue = QString());
bool getBool(const QString& key, bool defaultValue = false);
qint64 getInt(const QString& key, qint64 defaultValue = 0);
}  // namespace UtilsKV

namespace UtilsStore {
QString getString(const QString& key, const QString& defaultValue = QString());
bool getBool(const QString& key, bool defaultValue = false);
qint64 getInt(const QString& key, qint64 defaultValue = 0);
}  // namespace UtilsStore
