#include "Core/UtilsHttp.h"

#include <mutex>

#include "Core/UtilsInstall.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Dispatch.h"

// Minimal body until the server client lands: every post fails as if offline.
namespace {
std::mutex g_mutex;
InitCofnig g_config;
}  // namespace

void UtilsHttp::post(const QString&, const QString&, std::function<void(const HttpResponse&)> callback) {
  platform::Dispatch::main([callback = std::move(callback)] {
    HttpResponse r;
    r.error = QStringLiteral("not connected");
    if (callback) callback(r);
  });
}

void UtilsLogic::setInitConfig(const InitCofnig& config) {
  {
    std::lock_guard lock(g_mutex);
    g_config = config;
  }
  UtilsInstall::check();
}

QString UtilsLogic::serverDomain() {
  std::lock_guard lock(g_mutex);
  return g_config.domain;
}
QString UtilsLogic::serverPublicKey() {
  std::lock_guard lock(g_mutex);
  return g_config.publicKey;
}
QString UtilsLogic::appPrivateKey() {
  std::lock_guard lock(g_mutex);
  return g_config.privateKey;
}
QString UtilsLogic::serverScheme() {
  return platform::Bundle::main().bundleIdentifier().contains("test") ? "http://" : "https://";
}
QString UtilsLogic::serverUrl(int n) {
  const QString i = QString::number(n);
  return serverScheme() + "i" + i + "." + serverDomain() + "/i" + i + "/" +
         QString::fromLatin1(platform::Bundle::main().bundleIdentifier().toUtf8().toBase64());
}
