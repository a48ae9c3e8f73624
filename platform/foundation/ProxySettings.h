#pragma once
// The system's network settings as far as the application reads them: the names of the
// interfaces that currently carry traffic (the "scoped" settings, one per interface).

#include <QStringList>

#include <functional>
#include <optional>

namespace platform::ProxySettings {
// Names of the interfaces that are up, loopback excluded.
QStringList scopedInterfaceNames();
// The same names as last read, for callers that ask often (every event record): the kernel's
// list costs about a millisecond, so only the first call reads it at once; a list older than
// kRecentMs is answered as it is while the global queue reads it again. Any thread.
inline constexpr qint64 kRecentMs = 1000;
QStringList recentScopedInterfaceNames();
// Tests: fix the list (nullopt: back to the system's).
void setScopedInterfaceNamesForTesting(std::optional<QStringList> names);
// Tests: what a read of the system's list gives (null: the kernel's); the recent list is
// forgotten.
void setSystemReaderForTesting(std::function<QStringList()> reader);
}  // namespace platform::ProxySettings
