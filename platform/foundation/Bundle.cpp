/*
 * Loads the application's JSON information resource into memory when the shared instance is first
 * asked for, and answers lookups from that copy. The named getters all go through infoValue(), and
 * the mutex keeps a testing setter from replacing the copy while another thread reads it.
 */
#include "platform/foundation/Bundle.h"

#include <QFile>
#include <QJsonDocument>

namespace platform {
namespace {
// A missing resource, malformed JSON or a top-level array gives an empty object, so the string
// getters then return empty strings.
QJsonObject readInfo() {
  QFile f(QStringLiteral(":/Info.json"));
  if (!f.open(QIODevice::ReadOnly)) return {};
  return QJsonDocument::fromJson(f.readAll()).object();
}
}  // namespace

Bundle::Bundle() : info_(readInfo()) {}

Bundle& Bundle::main() {
  static Bundle b;
  return b;
}

QJsonObject Bundle::info() const {
  QMutexLocker lock(&mutex_);
  return info_;
}

QVariant Bundle::infoValue(const QString& key) const {
  QMutexLocker lock(&mutex_);
  auto it = info_.constFind(key);
  return it == info_.constEnd() ? QVariant() : it->toVariant();
}

QString Bundle::bundleIdentifier() const { return infoValue("CFBundleIdentifier").toString(); }
QString Bundle::displayName() const { return infoValue("CFBundleDisplayName").toString(); }
QString Bundle::shortVersion() const { return infoValue("CFBundleShortVersionString").toString(); }
QString Bundle::buildVersion() const { return infoValue("CFBundleVersion").toString(); }

void Bundle::setInfoForTesting(const QJsonObject& info) {
  QMutexLocker lock(&mutex_);
  info_ = info;
}

void Bundle::setInfoValueForTesting(const QString& key, const QJsonValue& value) {
  QMutexLocker lock(&mutex_);
  // Undefined takes the key out; a JSON null is stored and the key stays.
  if (value.isUndefined())
    info_.remove(key);
  else
    info_.insert(key, value);
}

void Bundle::reloadForTesting() {
  QJsonObject fresh = readInfo();
  QMutexLocker lock(&mutex_);
  info_ = fresh;
}

}  // namespace platform
