#pragma once
// The enveloped POST: the one request of the application that seals its body and opens
// the reply (the configuration, log and crash servers use it through `post`; the job
// service's requests through `postEnvelope`), and the addresses of those servers.

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

#include "Core/InitCofnig.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/UrlSession.h"

class QObject;

class HttpResponse {
 public:
  int statusCode = 0;
  bool isSuccess = false;
  QString content;
  std::optional<QString> error;  // the transport error, if any
};

namespace UtilsHttp {

// One sealed request: the JSON text goes into the body as an envelope.
struct EnvelopedRequest {
  QUrl url;
  QByteArray json;  // UTF-8
  QByteArray contentType = "application/json";
  int timeoutMs = 60000;
};

// What came back for it.
struct EnvelopedReply {
  platform::UrlResult result;  // the transport's outcome: reply, status, error, bytes
  bool isUtf8 = false;         // the bytes read as UTF-8 (no bytes read as the empty text)
  QString text;                // the bytes as UTF-8 text; empty when they are not UTF-8
  QString opened;              // `text` opened from its envelope; text that is none as it is
};
using EnvelopedCompletion = std::function<void(const EnvelopedReply&)>;

// The enveloped POST under every request of the application. Seals the body on the calling
// thread, opens the reply off the main thread, and runs `completion` once on the main
// queue, bound to `context`: when the context is destroyed first, the completion is
// dropped (a null context binds to nothing). Any thread; returns at once.
void postEnvelope(EnvelopedRequest request, platform::BoundContext context, EnvelopedCompletion completion);

using Callback = std::function<void(const HttpResponse&)>;
// The configuration, log and crash servers' POST of `params` (JSON text) to `url`.
// Returns at once; `callback` runs once, later, on the main queue, unless `context` is
// gone by then.
void post(const QString& url, const QString& params, const QObject* context, Callback callback);
// What `post` looks like to those that take a stand-in in tests.
using Poster = std::function<void(const QString& url, const QString& params, const QObject* context,
                                  Callback callback)>;

}  // namespace UtilsHttp

namespace UtilsLogic {
// Tells the URL session this build's service domain and probe address, which the local-run
// redirect applies to. Called once at start, before any request.
void registerServiceAddresses();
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
