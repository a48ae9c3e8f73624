/*
 * Forwards events to the log, then to an optional sink guarded by a mutex.
 */
#include "Core/UtilsLog.h"

#include <mutex>

#include "Core/QNLog.h"

namespace UtilsLog {
namespace {
std::mutex g_mutex;
Sink g_sink;
}  // namespace

void log(const QString& key1, const QString& key2, const QVariantMap& params) {
  QNLog::shared().log(key1, key2, params);
  // Copied under the lock but called outside it, so a sink can itself log or replace the sink
  // without deadlocking.
  Sink sink;
  {
    std::lock_guard lock(g_mutex);
    sink = g_sink;
  }
  if (sink) sink(key1, key2, params);
}

void setSinkForTesting(Sink sink) {
  std::lock_guard lock(g_mutex);
  g_sink = std::move(sink);
}
}  // namespace UtilsLog
