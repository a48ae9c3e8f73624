#include "Core/UtilsHttp.h"

#include <QUrl>

#include <mutex>

#include "Core/UtilsInstall.h"
#include "envelope/Envelope.h"
#include "envelope/UtilsEncrypt.h"
#include "envelope/Utf8.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/UrlSession.h"

namespace {
std::mutex g_mutex;
QString g_domain;
std::optional<QString> g_scheme;  // computed on first use, kept for the process
}  // namespace

void UtilsHttp::post(const QString& url, const QString& params, std::function<void(const HttpResponse&)> callback) {
  // The envelope is built here, on the caller's thread (the log queues call from theirs).
  const QByteArray body = encryptEnvelope(params);
  platform::UrlRequest request;
  request.url = QUrl(url);
  request.method = "POST";
  request.timeoutMs = 60000;
  request.setHeader("Content-Length", QByteArray::number(body.size()));
  request.setHeader("Content-Type", "application/json");
  request.body = body;
  platform::UrlSession::shared().dataTask(
      std::move(request), [callback = std::move(callback)](const platform::UrlResult& result) {
        // Read on the network thread; only the callback moves to the main queue.
        HttpResponse response;
        if (result.error) response.error = result.error->localizedDescription;
        if (!result.error && result.hasResponse) {
          response.statusCode = result.statusCode;
          response.isSuccess = result.statusCode == 200;
          // Any status carries its text: a 500 with a body still hands the body on.
          response.content = decryptEnvelope(Utf8::decode(result.data));
        }
        platform::Dispatch::main([callback, response] {
          if (callback) callback(response);
        });
      });
}

void UtilsLogic::setInitConfig(const InitCofnig& config) {
  {
    std::lock_guard lock(g_mutex);
    g_domain = config.domain;
  }
  UtilsEncrypt::setServerPublicKey(config.publicKey);
  UtilsEncrypt::setAppPrivateKey(config.privateKey);
  UtilsInstall::check();
}

QString UtilsLogic::serverDomain() {
  std::lock_guard lock(g_mutex);
  return g_domain;
}

QString UtilsLogic::serverPublicKey() { return UtilsEncrypt::serverPublicKey(); }

QString UtilsLogic::appPrivateKey() { return UtilsEncrypt::appPrivateKey(); }

QString UtilsLogic::serverScheme() {
  std::lock_guard lock(g_mutex);
  if (!g_scheme) {
    // Case-sensitive on purpose: only a lower-case "test" build talks plain HTTP.
    g_scheme = platform::Bundle::main().bundleIdentifier().contains(QLatin1String("test"), Qt::CaseSensitive)
                   ? QStringLiteral("http://")
                   : QStringLiteral("https://");
  }
  return *g_scheme;
}

void UtilsLogic::resetServerSchemeForTesting() {
  std::lock_guard lock(g_mutex);
  g_scheme.reset();
}

QString UtilsLogic::appId() {
  return QString::fromLatin1(platform::Bundle::main().bundleIdentifier().toUtf8().toBase64());
}

QString UtilsLogic::serverUrl(int n) {
  const QString i = QString::number(n);
  return serverScheme() + QStringLiteral("i") + i + QLatin1Char('.') + serverDomain() + QStringLiteral("/i") + i +
         QLatin1Char('/') + appId();
}
