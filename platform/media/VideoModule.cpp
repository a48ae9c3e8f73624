/*
 * Loads the video module once per process and shares the resulting pointer, or the stored error
 * text, with every caller.
 */
#include "platform/media/VideoModule.h"

#include <mutex>

#include "platform/foundation/LoadableModule.h"

namespace platform::videomodule {

const Module* load(QString* error) {
  static std::once_flag once;
  static const Module* module = nullptr;
  static QString loadError;
  std::call_once(once, [] {
    auto entry = reinterpret_cast<EntryPoint>(loadModuleEntry(QString::fromUtf8(PELLORA_VIDEO_MODULE), kEntryPoint, &loadError));
    module = entry ? entry() : nullptr;
    if (module) return;
    loadError = QStringLiteral("video is unavailable: %1").arg(loadError);
    qWarning("platform: %s", qPrintable(loadError));
  });
  // A failure is not retried: later calls return null with the same text.
  if (!module && error) *error = loadError;
  return module;
}

}  // namespace platform::videomodule
