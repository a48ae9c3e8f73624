#pragma once
// The application bundle: its identifier, names, versions and information file
// (":/Info.json" among the application's resources).

#include <QJsonObject>
#include <QMutex>
#include <QString>
#include <QVariant>

namespace platform {

class Bundle {
 public:
  static Bundle& main();

  QString bundleIdentifier() const;
  QString displayName() const;         // "CFBundleDisplayName"
  QString shortVersion() const;        // "CFBundleShortVersionString"
  QString buildVersion() const;        // "CFBundleVersion"
  // A key of the information file; invalid when absent.
  QVariant infoValue(const QString& key) const;
  QJsonObject info() const;

  // Tests: replace the information file's contents (or one key of it).
  void setInfoForTesting(const QJsonObject& info);
  void setInfoValueForTesting(const QString& key, const QJsonValue& value);
  void reloadForTesting();

 private:
  Bundle();
  mutable QMutex mutex_;
  QJsonObject info_;
};

}  // namespace platform
