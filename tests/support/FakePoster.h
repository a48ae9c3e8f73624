#pragma once
// A stand-in for the enveloped POST of the log and crash uploads: it keeps every request
// and lets the test answer each one when it likes (from the main thread, as the real
// client does).

#include <QString>

#include <functional>
#include <mutex>
#include <vector>

#include "Core/UtilsHttp.h"
#include "QN/QNLog.h"

class FakePoster {
 public:
  struct Request {
    QString url;
    QString params;
    std::function<void(const HttpResponse&)> callback;
  };

  QNLog::Poster poster() {
    return [this](const QString& url, const QString& params, const QObject*, std::function<void(const HttpResponse&)> cb) {
      std::lock_guard lock(mutex_);
      requests_.push_back({url, params, std::move(cb)});
    };
  }

  int count() {
    std::lock_guard lock(mutex_);
    return static_cast<int>(requests_.size());
  }
  Request at(int i) {
    std::lock_guard lock(mutex_);
    return requests_.at(i);
  }
  // Answers request `i` with status 200 and `content`.
  void reply(int i, const QString& content) {
    HttpResponse response;
    response.statusCode = 200;
    response.isSuccess = true;
    response.content = content;
    at(i).callback(response);
  }
  // Answers request `i` as a transport failure.
  void fail(int i) {
    HttpResponse response;
    response.error = QStringLiteral("not connected");
    at(i).callback(response);
  }

 private:
  std::mutex mutex_;
  std::vector<Request> requests_;
};
