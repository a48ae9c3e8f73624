#pragma once
// Sends every request to the service's own addresses (https://iN.<domain>/...) to a local
// base for the guard's lifetime, through the URL session's local-run redirect.

#include <QString>
#include <QtGlobal>

class ServiceRedirect {
 public:
  explicit ServiceRedirect(const QString& baseUrl) { qputenv("PELLORA_SERVICE_URL", baseUrl.toUtf8()); }
  ~ServiceRedirect() { qunsetenv("PELLORA_SERVICE_URL"); }
  ServiceRedirect(const ServiceRedirect&) = delete;
  ServiceRedirect& operator=(const ServiceRedirect&) = delete;
};
