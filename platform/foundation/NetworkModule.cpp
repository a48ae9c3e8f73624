/*
 * Finds the network module and hands it out through load(). A path set for testing wins over the
 * built one, even after that has been loaded, and its result is not cached here; the built module
 * is tried once and the outcome kept.
 */
#include "platform/foundation/NetworkModule.h"

#include <mutex>

#include "platform/foundation/LoadableModule.h"

namespace platform::networkmodule {
namespace {

std::mutex g_testingMutex;
QString g_testingPath;

const Module* loadFrom(const QString& path, QString* error) {
  auto entry = reinterpret_cast<EntryPoint>(loadModuleEntry(path, kEntryPoint, error));
  if (const Module* m = entry ? entry() : nullptr) return m;
  if (error) *error = QStringLiteral("the network is unavailable: %1").arg(*error);
  return nullptr;
}

}  // namespace

const Module* load(QString* error) {
  {
    std::lock_guard lock(g_testingMutex);
    if (!g_testingPath.isEmpty()) {
      QString why;
      const Module* m = loadFrom(g_testingPath, &why);
      if (!m && error) *error = why;
      return m;
    }
  }
  // Written only while `module` is initialised, so later calls can read it without a lock and
  // repeat the same reason.
  static QString loadError;
  static const Module* module = []() -> const Module* {
    if (const Module* m = loadFrom(QString::fromUtf8(PELLORA_NETWORK_MODULE), &loadError)) return m;
    qWarning("platform: %s", qPrintable(loadError));
    return nullptr;
  }();
  if (!module && error) *error = loadError;
  return module;
}

void setModulePathForTesting(const QString& path) {
  std::lock_guard lock(g_testingMutex);
  g_testingPath = path;
}

}  // namespace platform::networkmodule
