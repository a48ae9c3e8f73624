/*
 * Sends each trace line to one place: the test sink if set, otherwise standard error when the
 * trace category is on. debugLog adds time, file and function, then passes the line to debugPrint,
 * which holds one mutex across the delivery so lines from different threads don't mix.
 */
#include "Core/DebugLog.h"

#include <QDateTime>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <mutex>

// Debug level only, and that off unless asked for.
Q_LOGGING_CATEGORY(lcTrace, "pellora.trace", QtInfoMsg)

namespace {
std::mutex g_sinkMutex;
// Mirrors whether a sink is set, so debugConsoleIsOn can answer without taking the mutex.
std::atomic<bool> g_hasSink{false};
std::function<void(const QString&)>& sink() {
  static std::function<void(const QString&)> s;
  return s;
}

// The last path component, whichever separator the compiler used.
QString lastPathComponent(const char* path) {
  const QString p = QString::fromUtf8(path ? path : "");
  const qsizetype cut = std::max(p.lastIndexOf(QLatin1Char('/')), p.lastIndexOf(QLatin1Char('\\')));
  return cut < 0 ? p : p.mid(cut + 1);
}
}  // namespace

bool debugConsoleIsOn() { return g_hasSink.load() || lcTrace().isDebugEnabled(); }

void debugPrint(const QString& line) {
  std::lock_guard lock(g_sinkMutex);
  if (sink()) {
    // Runs with the mutex held, so a sink must not log or replace itself: std::mutex is not
    // recursive.
    sink()(line);
    return;
  }
  if (!lcTrace().isDebugEnabled()) return;
  const QByteArray bytes = line.toUtf8() + '\n';
  std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
}

void debugLog(const QString& message, const char* file, const char* function) {
  if (!debugConsoleIsOn()) return;
  // A fixed offset, not a named zone: the traces must read the same on every machine.
  const QString time =
      QDateTime::currentDateTimeUtc().toOffsetFromUtc(8 * 3600).toString(QStringLiteral("HH:mm:ss.zzz"));
  debugPrint(time + QStringLiteral(" [") + lastPathComponent(file) + QStringLiteral("] [") +
             QString::fromUtf8(function ? function : "") + QStringLiteral("] ") + message);
}

void enableTrace() { QLoggingCategory::setFilterRules(QStringLiteral("pellora.trace.debug=true")); }

QString debugExcerpt(const QString& text) {
  constexpr qsizetype kMost = 4096;
  if (text.size() <= kMost) return text;
  qsizetype end = kMost;
  // Never cuts a surrogate pair in half: if index 4096 holds the low half, only 4,095 units are
  // kept.
  if (text.at(end).isLowSurrogate()) --end;
  return text.left(end) + QStringLiteral("… (%1 characters)").arg(text.size());
}

void setDebugSinkForTesting(std::function<void(const QString&)> s) {
  std::lock_guard lock(g_sinkMutex);
  g_hasSink.store(bool(s));
  sink() = std::move(s);
}
