// Like the tests: the benchmark's home, caches, data and settings in a temporary folder,
// and the offscreen platform unless one is chosen. Make it before the application object.
#pragma once

#include <QDir>
#include <QTemporaryDir>

class TemporaryHome {
 public:
  TemporaryHome() : dir_(QDir::tempPath() + "/pellora-bench-XXXXXX") {
    qputenv("HOME", dir_.path().toUtf8());
    qputenv("XDG_CACHE_HOME", (dir_.path() + "/cache").toUtf8());
    qputenv("XDG_DATA_HOME", (dir_.path() + "/data").toUtf8());
    qputenv("XDG_CONFIG_HOME", (dir_.path() + "/config").toUtf8());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  }
  QString path() const { return dir_.path(); }
  QString filePath(const QString& name) const { return dir_.filePath(name); }

 private:
  QTemporaryDir dir_;
};
