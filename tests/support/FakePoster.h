#pragma once
// A stand-in for the enveloped POST of the configuration request and the log and crash
// uploads: it keeps every request and lets the test answer each one when it likes. An
// answer for a context that is gone is dropped, as the real post drops it. Requests may
// come from any thread (the uploads send from their queues).

#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <mutex>
#include <vector>

#include "Core/UtilsHttp.h"

class FakePoster {
 public:
  struct Request {
    QString url;
    QString params;
    UtilsHttp::Callback callback;  // bound to the context the request was made for
  };

  UtilsHttp::Poster poster() {
    return [this](const QString& url, const QString& params, const QObject* context, UtilsHttp::Callback done) {
      platform::BoundContext asker(context);
      std::lock_guard lock(mutex_);
      requests_.push_back({url, params, [asker, done = std::move(done)](const HttpResponse& r) {
                             if (!asker.isGone() && done) done(r);
                           }});
    };
  }

  int count() {
    std::lock_guard lock(mutex_);
    return static_cast<int>(requests_.size());
  }
  Request at(int i) {
    std::lock_guard lock(mutex_);
    return requests_.at(size_t(i));
  }
  // The parameters of request `i`, read as a JSON object.
  QVariantMap body(int i) { return QJsonDocument::fromJson(at(i).params.toUtf8()).object().toVariantMap(); }

  // Answers request `i`, on the calling thread.
  void answer(int i, const HttpResponse& response) { at(i).callback(response); }
  void reply(int i, const QString& content) { answer(i, ok(content)); }
  void fail(int i) { answer(i, offline()); }

  static HttpResponse ok(const QString& content) {
    HttpResponse r;
    r.statusCode = 200;
    r.isSuccess = true;
    r.content = content;
    return r;
  }
  static HttpResponse status(int code, const QString& content = {}) {
    HttpResponse r;
    r.statusCode = code;
    r.content = content;
    return r;
  }
  // A transport failure.
  static HttpResponse offline() {
    HttpResponse r;
    r.error = QStringLiteral("Could not connect to the server.");
    return r;
  }

 private:
  std::mutex mutex_;
  std::vector<Request> requests_;
};
