#pragma once
// The identifier this machine gives this application: stable across runs and reinstalls
// on one machine, different for every application and every machine. It is a name-based
// UUID of the machine id and the bundle identifier, so the machine id itself never
// leaves the machine.

#include <QStringList>
#include <QUuid>

namespace platform::VendorIdentifier {
// Null when the machine has no readable machine id.
QUuid current();
// Tests: read the machine id from these files instead of the system's (first readable wins).
void setMachineIdPathsForTesting(const QStringList& paths);
}  // namespace platform::VendorIdentifier
