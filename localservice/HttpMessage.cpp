/*
 * Turns raw connection bytes into one parsed request and builds the byte strings of replies. The
 * parser gathers input in a buffer, reads the head once its closing blank line is there, then
 * waits for as many body bytes as the head announced. Complete and Bad are final, so one parser
 * serves one request. Replies are either a head with a known length or a chunked head followed by
 * chunks; sending them is left to the caller.
 */
#include "localservice/HttpMessage.h"

#include <QUrl>

namespace localservice {

QByteArray HttpRequest::header(const QByteArray& name) const {
  for (const auto& [n, v] : headers)
    if (n.compare(name, Qt::CaseInsensitive) == 0) return v;
  return {};
}

// The query is cut off before decoding, so an encoded %3F stays part of the path.
QString HttpRequest::path() const {
  const qsizetype q = target.indexOf('?');
  return QUrl::fromPercentEncoding(q < 0 ? target : target.left(q));
}

// Percent escapes are left as they were sent, unlike in path().
QString HttpRequest::query() const {
  const qsizetype q = target.indexOf('?');
  return q < 0 ? QString() : QString::fromUtf8(target.mid(q + 1));
}

HttpRequestParser::State HttpRequestParser::fail(const char* why) {
  error_ = why;
  return state_ = State::Bad;
}

// Once a request is complete or bad, further bytes are ignored and the same state is returned.
HttpRequestParser::State HttpRequestParser::feed(const QByteArray& bytes) {
  if (state_ != State::NeedMore) return state_;
  buffer_ += bytes;
  if (!headDone_) {
    const qsizetype end = buffer_.indexOf("\r\n\r\n");
    // The limit stops a client that never ends its head from growing the buffer without bound.
    if (end < 0) return buffer_.size() > kMaxHeaderBytes ? fail("header too large") : State::NeedMore;
    // Splitting at the line feed leaves a carriage return on each line, which trimmed() removes.
    const QList<QByteArray> lines = buffer_.left(end).split('\n');
    const QList<QByteArray> start = lines.first().trimmed().split(' ');
    if (start.size() != 3 || !start[2].startsWith("HTTP/1.")) return fail("bad request line");
    request_.method = start[0];
    request_.target = start[1];
    for (qsizetype i = 1; i < lines.size(); ++i) {
      const QByteArray line = lines[i].trimmed();
      if (line.isEmpty()) continue;
      const qsizetype colon = line.indexOf(':');
      // Position 0 would mean a header without a name, so it is refused along with a missing
      // colon.
      if (colon <= 0) return fail("bad header line");
      request_.headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
    }
    if (!request_.header("Transfer-Encoding").isEmpty()) return fail("chunked request bodies are not accepted");
    const QByteArray length = request_.header("Content-Length");
    if (!length.isEmpty()) {
      bool ok = false;
      contentLength_ = length.toLongLong(&ok);
      if (!ok || contentLength_ < 0) return fail("bad Content-Length");
      if (contentLength_ > kMaxBodyBytes) return fail("body too large");
    }
    buffer_.remove(0, end + 4);
    headDone_ = true;
  }
  // Without a Content-Length the expected length stays 0, and the request is complete as soon as
  // its head is.
  if (buffer_.size() < contentLength_) return State::NeedMore;
  request_.body = buffer_.left(contentLength_);
  // Bytes after the body are dropped, since no second request is read.
  buffer_.clear();
  return state_ = State::Complete;
}

QByteArray reasonPhrase(int status) {
  switch (status) {
    case 200: return "OK";
    case 201: return "Created";
    case 204: return "No Content";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 413: return "Payload Too Large";
    case 429: return "Too Many Requests";
    case 500: return "Internal Server Error";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    default: return "Status";
  }
}

QByteArray responseHead(int status, const QByteArray& contentType, qsizetype contentLength) {
  QByteArray head = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reasonPhrase(status) + "\r\n";
  if (!contentType.isEmpty()) head += "Content-Type: " + contentType + "\r\n";
  head += "Content-Length: " + QByteArray::number(contentLength) + "\r\n";
  head += "Connection: close\r\n\r\n";
  return head;
}

QByteArray chunkedHead(int status, const QByteArray& contentType) {
  QByteArray head = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reasonPhrase(status) + "\r\n";
  if (!contentType.isEmpty()) head += "Content-Type: " + contentType + "\r\n";
  head += "Transfer-Encoding: chunked\r\nConnection: close\r\n\r\n";
  return head;
}

// The size is written in hexadecimal, so 26 bytes are announced as 1a.
QByteArray chunk(const QByteArray& data) {
  return QByteArray::number(data.size(), 16) + "\r\n" + data + "\r\n";
}

}  // namespace localservice
