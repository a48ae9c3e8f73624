#include "Core/UtilsHttp.h"

#include <QUrl>

#include <mutex>

#include "BuildSettings.h"
#include "Core/UtilsInstall.h"
#include "envelope/Envelope.h"
#include "envelope/UtilsEncrypt.h"
#include "envelope/Utf8.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Dispatch.h"

namespace {
std::mutex g_mutex;
QString g_domain;
std::optional<QString> g_scheme;  // computed on first use, kept for the process
}  // namespace

void UtilsHttp::postEnvelope(EnvelopedRequest request, platform::BoundContext context,
                             EnvelopedCompletion completion) {
  platform::UrlRequest req;
  req.url = std::move(request.url);
  req.method = "POST";
  req.timeoutMs = request.timeoutMs;
  // Sealed here, on the caller's thread: the log queues and the job creation call from
  // their own, and a photo's envelope is megabytes.
  req.body = sealEnvelopeUtf8(request.json, UtilsEncrypt::serverPublicKey());
  req.setHeader("Content-Length", QByteArray::number(req.body.size()));
  req.setHeader("Content-Type", request.contentType);
  platform::UrlSession::shared().dataTask(
      std::move(req), [context, completion = std::move(completion)](const platform::UrlResult& result) {
        // The network thread only hands over; the reply is opened on the global queue, so
        // a large one holds up neither the other transfers nor the screen.
        platform::Dispatch::global([context, completion, result] {
          if (context.isGone()) return;  // nothing to open for an asker that is gone
          EnvelopedReply reply;
          reply.result = result;
          reply.text = Utf8::decode(result.data, &reply.isUtf8);
          if (reply.isUtf8 && !result.error && result.hasResponse) reply.opened = decryptEnvelope(reply.text);
          platform::Dispatch::main(context, [completion, reply = std::move(reply)] {
            if (completion) completion(reply);
          });
        });
      });
}

void UtilsHttp::post(const QString& url, const QString& params, const QObject* context, Callback callback) {
  EnvelopedRequest request;
  request.url = QUrl(url);
  request.json = params.toUtf8();
  postEnvelope(std::move(request), context, [callback = std::move(callback)](const EnvelopedReply& reply) {
    HttpResponse response;
    const platform::UrlResult& result = reply.result;
    if (result.error) response.error = result.error->localizedDescription;
    if (!result.error && result.hasResponse) {
      response.statusCode = result.statusCode;
      response.isSuccess = result.statusCode == 200;
      // Any status carries its text: a 500 with a body still hands the body on.
      response.content = reply.opened;
    }
    if (callback) callback(response);
  });
}

void UtilsLogic::registerServiceAddresses() {
  platform::UrlSession::setServiceAddresses(QString::fromUtf8(BuildSettings::kServiceDomain),
                                            QUrl(QString::fromUtf8(BuildSettings::kProbeUrl)));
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
