#pragma once
// The process's resident memory, for tests that bound what a transfer may hold: the peak
// is started afresh from what is resident now, the work runs, and the new peak's growth is
// what the work held at its worst (Linux).

#include <QFile>
#include <QtGlobal>

#include "support/Sanitizers.h"

namespace ResidentMemory {

// A "Vm..." line of /proc/self/status, in bytes; -1 when it cannot be read.
inline qint64 statusBytes(const char* field) {
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly | QIODevice::Text)) return -1;
  // A /proc file has no size: read until it ends, not while atEnd() says so.
  const QByteArray prefix = QByteArray(field) + ':';
  for (const QByteArray& line : status.readAll().split('\n'))
    if (line.startsWith(prefix)) return line.mid(prefix.size()).trimmed().split(' ').value(0).toLongLong() * 1024;
  return -1;
}

inline qint64 currentBytes() { return statusBytes("VmRSS"); }
inline qint64 peakBytes() { return statusBytes("VmHWM"); }

// Starts a new peak at what is resident now; false when the kernel does not allow it (the
// peak is then the process's so far, which only makes a growth read smaller).
inline bool resetPeak() {
  QFile refs(QStringLiteral("/proc/self/clear_refs"));
  return refs.open(QIODevice::WriteOnly) && refs.write("5") == 1;
}

// Memory a sanitizer keeps resident beyond what the program holds: AddressSanitizer holds
// freed blocks back (up to 256 MiB) to catch late uses.
constexpr qint64 kSanitizerSlackBytes = Sanitizers::kAddress ? qint64(320) << 20 : 0;

// Whether memory the program frees can leave the process at all: under AddressSanitizer it is
// held in quarantine, so a drop in resident memory cannot be looked for there.
constexpr bool kFreedMemoryLeaves = kSanitizerSlackBytes == 0;

}  // namespace ResidentMemory
