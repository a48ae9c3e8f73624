#pragma once
// The system's network settings as far as the application reads them: the names of the
// interfaces that currently carry traffic (the "scoped" settings, one per interface).

#include <QStringList>

#include <optional>

namespace platform::ProxySettings {
// Names of the interfaces that are up, loopback excluded.
QStringList scopedInterfaceNames();
// Tests: fix the list (nullopt: back to the system's).
void setScopedInterfaceNamesForTesting(std::optional<QStringList> names);
}  // namespace platform::ProxySettings
