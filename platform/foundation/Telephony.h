#pragma once
// The cellular services of the device: their carriers and current radio technology.
// A desktop machine has none; tests can describe a phone's.

#include <QList>
#include <QString>

#include <optional>

namespace platform::Telephony {

enum class RadioAccessTechnology {
  GPRS, Edge, WCDMA, HSDPA, HSUPA, CDMA1x, CDMAEVDORev0, CDMAEVDORevA, CDMAEVDORevB, eHRPD, LTE, NRNSA, NR,
};

struct Service {
  // The carrier's ISO country code as the carrier reports it (may be absent or "--").
  std::optional<QString> isoCountryCode;
  std::optional<RadioAccessTechnology> radio;
};

// The cellular services in the system's order; empty without a telephony layer.
QList<Service> services();
// Tests: describe the services (nullopt: back to the system's).
void setServicesForTesting(std::optional<QList<Service>> services);

}  // namespace platform::Telephony
