#include "platform/foundation/Telephony.h"

#include <QMutex>

namespace platform::Telephony {
namespace {
QMutex g_mutex;
std::optional<QList<Service>> g_override;
}  // namespace

QList<Service> services() {
  QMutexLocker lock(&g_mutex);
  // This machine has no modem the application may ask about.
  return g_override.value_or(QList<Service>{});
}

void setServicesForTesting(std::optional<QList<Service>> services) {
  QMutexLocker lock(&g_mutex);
  g_override = std::move(services);
}

}  // namespace platform::Telephony
