#include "Core/DebugLog.h"

#include <QDateTime>
#include <QFileInfo>
#include <QTimeZone>

#include <cstdio>

void debugLog(const QString& message, const char* file, const char* function) {
  // Minimal form; the settings-helpers work gives the exact line.
  const QString time = QDateTime::currentDateTimeUtc().toOffsetFromUtc(8 * 3600).toString("HH:mm:ss.zzz");
  const QString line = time + " [" + QFileInfo(QString::fromUtf8(file)).fileName() + "] [" +
                       QString::fromUtf8(function) + "] " + message;
  std::fprintf(stderr, "%s\n", line.toUtf8().constData());
}
