#pragma once
// The one event call of the application: two keys and a parameter dictionary, written to
// the event log (QNLog). Any thread; returns at once.

#include <QString>
#include <QVariantMap>

#include <functional>

namespace UtilsLog {
void log(const QString& key1, const QString& key2, const QVariantMap& params = {});

// Tests: every event is also handed to `sink` (on the calling thread) while one is set,
// besides being written to the log.
using Sink = std::function<void(const QString& key1, const QString& key2, const QVariantMap& params)>;
void setSinkForTesting(Sink sink);
}  // namespace UtilsLog
