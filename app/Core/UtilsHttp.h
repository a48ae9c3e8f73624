#pragma once
// The enveloped POST of the configuration, log and crash servers, and the addresses of
// those servers.

#include <QString>

#include <functional>
#include <optional>

#include "Core/InitCofnig.h"

class HttpResponse {
 public:
  int statusCode = 0;
  bool isSuccess = false;
  QString content;
  std::optional<QString> error;  // the transport error, if any
};

namespace UtilsHttp {
// Returns at once; `callback` runs exactly once, later, on the main queue.
void post(const QString& url, const QString& params, std::function<void(const HttpResponse&)> callback);
}  // namespace UtilsHttp

namespace UtilsLogic {
// Keeps the domain and the two keys for the process, then runs the install check.
void setInitConfig(const InitCofnig& config);
QString serverDomain();
QString serverPublicKey();
QString appPrivateKey();
// "http://" when the bundle identifier contains "test" (case-sensitive), else "https://";
// computed on first use and kept for the process.
QString serverScheme();
void resetServerSchemeForTesting();
// Standard Base64 of the bundle identifier's UTF-8 bytes; empty without an identifier.
QString appId();
// The address of server 0 (configuration), 1 (log) or 2 (crash).
QString serverUrl(int n);
}  // namespace UtilsLogic
