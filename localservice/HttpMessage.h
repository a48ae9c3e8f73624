#pragma once
// The little HTTP/1.1 the local service needs: parsing one request from a byte stream,
// and writing whole or chunked responses.

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

namespace localservice {

struct HttpRequest {
  QByteArray method;
  QByteArray target;  // path and query as sent
  QList<QPair<QByteArray, QByteArray>> headers;
  QByteArray body;

  QByteArray header(const QByteArray& name) const;  // first match, case-insensitive
  QString path() const;                             // decoded path
  QString query() const;
};

// Incremental parser: feed bytes until a request is complete or the input is unusable.
class HttpRequestParser {
 public:
  enum class State { NeedMore, Complete, Bad };
  static constexpr qsizetype kMaxHeaderBytes = 64 * 1024;
  static constexpr qsizetype kMaxBodyBytes = 128 * 1024 * 1024;

  State feed(const QByteArray& bytes);
  const HttpRequest& request() const { return request_; }
  const QByteArray& error() const { return error_; }

 private:
  State fail(const char* why);
  QByteArray buffer_;
  HttpRequest request_;
  bool headDone_ = false;
  qsizetype contentLength_ = 0;
  QByteArray error_;
  State state_ = State::NeedMore;
};

QByteArray reasonPhrase(int status);
// Status line and headers of a response with a known length (the connection is closed
// after each response, so every response says so).
QByteArray responseHead(int status, const QByteArray& contentType, qsizetype contentLength);
// Status line and headers of a chunked response.
QByteArray chunkedHead(int status, const QByteArray& contentType);
QByteArray chunk(const QByteArray& data);  // one chunk; empty data gives the final chunk

}  // namespace localservice
