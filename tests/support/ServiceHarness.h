#pragma once
// The local service in-process on 127.0.0.1 (any free port) with the test key pairs, and
// the application side holding the matching halves; plus waiting helpers for replies
// that come back through the main queue.

#include <QCoreApplication>
#include <QTcpServer>
#include <QThread>
#include <QtTest/QTest>

#include <memory>
#include <string>

#include "Core/UtilsHttp.h"
#include "localservice/LocalService.h"
#include "platform/foundation/UrlSession.h"
#include "support/TestKeys.h"

struct ServiceHarness {
  ServiceHarness() : service(options()) {
    TestKeys::installAppKeys();
    started = service.start();
    service.setChatBlockIntervalMs(5);
  }

  static localservice::Options options() {
    localservice::Options o;
    o.serverPrivateKeyPem = TestKeys::server().privatePem;
    o.appPublicKeyPem = TestKeys::app().publicPem;
    return o;
  }

  QString url(const QString& path) const { return service.baseUrl() + path; }

  localservice::LocalService service;
  bool started = false;
};

// The base address of a loopback port where nothing listens: connections are refused.
inline QString refusedBaseUrl() {
  QTcpServer server;
  server.listen(QHostAddress::LocalHost);
  const quint16 port = server.serverPort();
  server.close();
  return QStringLiteral("http://127.0.0.1:%1").arg(port);
}

// Why a test that needs the local service's halves of the build's own keys cannot run (a
// build given keys without them); empty when it can.
inline std::string missingLocalHalves() {
  return localservice::missingKeys(localservice::withBuiltInKeys({})).toStdString();
}

// What a UtilsHttp.post callback saw.
struct PostOutcome {
  int calls = 0;
  bool onMainThread = true;
  HttpResponse response;
};

inline std::shared_ptr<PostOutcome> postAsync(const QString& url, const QString& params,
                                              const QObject* context = nullptr) {
  auto outcome = std::make_shared<PostOutcome>();
  UtilsHttp::post(url, params, context, [outcome](const HttpResponse& r) {
    ++outcome->calls;
    outcome->onMainThread = outcome->onMainThread && QThread::currentThread() == qApp->thread();
    outcome->response = r;
  });
  return outcome;
}

inline HttpResponse postAndWait(const QString& url, const QString& params, int timeoutMs = 15000) {
  auto outcome = postAsync(url, params);
  (void)QTest::qWaitFor([&] { return outcome->calls > 0; }, timeoutMs);
  return outcome->response;
}

// A data task of the shared session, waited for.
inline platform::UrlResult fetchAndWait(platform::UrlRequest request, int timeoutMs = 15000) {
  auto result = std::make_shared<std::optional<platform::UrlResult>>();
  auto done = std::make_shared<std::atomic<bool>>(false);
  platform::UrlSession::shared().dataTask(std::move(request), [result, done](const platform::UrlResult& r) {
    *result = r;
    *done = true;
  });
  (void)QTest::qWaitFor([&] { return done->load(); }, timeoutMs);
  return result->value_or(platform::UrlResult{});
}
