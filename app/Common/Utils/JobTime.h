#pragma once
// The two time points every job flow measures its stages with: when the job (or its
// download) started and when it (or the download) ended. Monotonic milliseconds of the
// shared scheduler, so tests read virtual time; each point takes the current time the first
// time it is read or written. Shared by the job flows and the chat screen. Main thread.

#include <QString>

qint64 jobStartTime();
qint64 jobEndTime();
void setJobStartTime(qint64 ms);
void setJobEndTime(qint64 ms);
// Now, on the clock the points are kept on.
qint64 jobTimeNow();
// The stretch from `earlier` to `later` as the job events write it: whole milliseconds
// followed by "ms"; "0ms" when `later` comes first.
QString durationText(qint64 earlier, qint64 later);
