#pragma once
// The two "alive" events of a screen's life, logged alike by the in-house bases of
// screens (QNUIViewController) and tab bars (QNTabBarViewController): "launch" when its
// view loads, "session" with its lifetime when it is destroyed.

#include <QString>
#include <QtGlobal>

namespace QNAliveLog {
// Logs the launch of the screen named `name`; returns the moment (ms since 1970), which
// the screen keeps as its mCreateTime.
qint64 logLaunch(const QString& name);
// Logs the session of the screen named `name`, created at `createTime` (0 for a screen
// whose view never loaded: its duration then counts from 0).
void logSession(const QString& name, qint64 createTime);
}  // namespace QNAliveLog
