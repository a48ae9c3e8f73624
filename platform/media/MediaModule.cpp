/*
 * Loads the module through its entry point once per process and keeps the outcome, so a failure is
 * not retried.
 */
#include "platform/media/MediaModule.h"

#include "platform/foundation/LoadableModule.h"

namespace platform::mediamodule {

const Module* load(QString* error) {
  // Declared before `module` because that one's initializer fills it.
  static QString loadError;
  static const Module* module = [] () -> const Module* {
    auto entry = reinterpret_cast<EntryPoint>(loadModuleEntry(QString::fromUtf8(PELLORA_MEDIA_MODULE), kEntryPoint, &loadError));
    if (const Module* m = entry ? entry() : nullptr) return m;
    loadError = QStringLiteral("video and camera are unavailable: %1").arg(loadError);
    qWarning("platform: %s", qPrintable(loadError));
    return nullptr;
  }();
  if (!module && error) *error = loadError;
  return module;
}

}  // namespace platform::mediamodule
