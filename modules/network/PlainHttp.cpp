/*
 * Runs one HTTP/1.1 request over a plain TCP socket, driven by the socket's signals. Once
 * connected it writes the whole request; arriving bytes then gather in buffer_, where readHead
 * takes off the head and readBody works through what follows, handing pieces on or keeping them
 * for the ending. Success, malformed replies, socket errors, silence and abort all lead to finish,
 * which acts once, reports the ending, tells the owner and schedules the object's deletion.
 * Handlers may abort from inside an event, so parsing stops as soon as finished_ is set.
 */
#include "PlainHttp.h"

#include <QTcpSocket>

#include <limits>
#include <utility>

namespace platform::networkmodule {

namespace {

bool isNamed(const QByteArray& name, const char* wanted) { return name.compare(wanted, Qt::CaseInsensitive) == 0; }

// The Host header of `url`: the host (bracketed when it is an IPv6 address) and a port
// other than 80.
QByteArray hostHeader(const QUrl& url) {
  QByteArray host = url.host(QUrl::FullyEncoded).toLatin1();
  // QUrl gives an IPv6 host without its brackets; left out, its colons could not be told from the
  // one before the port.
  if (host.contains(':')) host = '[' + host + ']';
  if (url.port() != -1 && url.port() != 80) host += ':' + QByteArray::number(url.port());
  return host;
}

// The first line of `buffer`, taken from it without its CR LF (or LF); none when it is not
// whole.
std::optional<QByteArray> takeLine(QByteArray& buffer) {
  // Without a line end the buffer stays untouched, so the caller can try again with more bytes. An
  // empty line is returned as an empty array, not as none.
  const qsizetype end = buffer.indexOf('\n');
  if (end < 0) return std::nullopt;
  QByteArray line = buffer.left(end);
  buffer.remove(0, end + 1);
  if (line.endsWith('\r')) line.chop(1);
  return line;
}

}  // namespace

PlainHttpExchange::PlainHttpExchange(const Request& request, ExchangeEvents events,
                                     std::function<void(PlainHttpExchange*)> ended)
    : request_(request), events_(std::move(events)), ended_(std::move(ended)), socket_(new QTcpSocket(this)) {
  // Buffered, and never more than one step ahead of what has been handed on.
  socket_->setReadBufferSize(kStepBytes);
  idle_.setSingleShot(true);
  // Silence ends like abort(), with the same failure and text, as Qt's own transfer timeout also
  // ends in a cancelled operation.
  connect(&idle_, &QTimer::timeout, this, [this] { finish(Failure::Aborted, QStringLiteral("Operation canceled")); });
  connect(socket_, &QTcpSocket::connected, this, &PlainHttpExchange::onConnected);
  connect(socket_, &QTcpSocket::readyRead, this, &PlainHttpExchange::onReadyRead);
  // Bytes going out count as activity, so a long upload is not cut while it still moves.
  connect(socket_, &QTcpSocket::bytesWritten, this, [this] {
    if (request_.transferTimeoutMs > 0) idle_.start(request_.transferTimeoutMs);
  });
  connect(socket_, &QTcpSocket::disconnected, this, &PlainHttpExchange::onDisconnected);
  connect(socket_, &QTcpSocket::errorOccurred, this, &PlainHttpExchange::onError);
  // The wait for a connection counts as silence too.
  if (request_.transferTimeoutMs > 0) idle_.start(request_.transferTimeoutMs);
}

PlainHttpExchange::~PlainHttpExchange() = default;

void PlainHttpExchange::start() {
  // Restarts the clock begun in the constructor, so connecting gets a full interval however long
  // the exchange waited before.
  if (request_.transferTimeoutMs > 0) idle_.start(request_.transferTimeoutMs);
  socket_->connectToHost(request_.url.host(), quint16(request_.url.port(80)));
}

// Also works before start. The finished event runs inside this call, and a second call does
// nothing.
void PlainHttpExchange::abort() { finish(Failure::Aborted, QStringLiteral("Operation canceled")); }

void PlainHttpExchange::onConnected() {
  const QUrl& url = request_.url;
  QByteArray target = url.path(QUrl::FullyEncoded).toLatin1();
  // A request line needs a path: an empty one with the query a=1 is sent as /?a=1.
  if (target.isEmpty()) target = "/";
  if (url.hasQuery()) target += '?' + url.query(QUrl::FullyEncoded).toLatin1();
  QByteArray head = request_.method + ' ' + target + " HTTP/1.1\r\nHost: " + hostHeader(url) + "\r\n";
  bool hasLength = false;
  for (const auto& [name, value] : request_.headers) {
    // Both are written by this method, and a second copy from the caller could contradict them.
    if (isNamed(name, "Host") || isNamed(name, "Connection")) continue;
    hasLength = hasLength || isNamed(name, "Content-Length");
    head += name + ": " + value + "\r\n";
  }
  // A POST without a body announces length 0, while a GET without one sends no length. A length
  // given by the caller is kept as it is.
  if (!hasLength && (!request_.body.isEmpty() || (request_.method != "GET" && request_.method != "HEAD")))
    head += "Content-Length: " + QByteArray::number(request_.body.size()) + "\r\n";
  // The connection serves one exchange only, which lets a reply without a length end with the
  // close.
  head += "Connection: close\r\n\r\n";
  socket_->write(head);
  if (!request_.body.isEmpty()) socket_->write(request_.body);
}

void PlainHttpExchange::onReadyRead() {
  if (finished_) return;
  if (request_.transferTimeoutMs > 0) idle_.start(request_.transferTimeoutMs);
  buffer_ += socket_->readAll();
  if (!headDone_ && !readHead()) return;
  readBody();
}

// True means that the head is read and a body is expected. False covers an incomplete head, a
// failure and a reply already finished without a body; callers tell them apart by finished_ and
// headDone_.
bool PlainHttpExchange::readHead() {
  for (;;) {
    qsizetype end = buffer_.indexOf("\r\n\r\n");
    qsizetype skip = 4;
    // A head ended by bare LFs is accepted too, but only if that blank line comes first: with CR
    // LF CR LF at 40 and a double LF at 90, the latter belongs to the body.
    if (const qsizetype lf = buffer_.indexOf("\n\n"); lf >= 0 && (end < 0 || lf < end)) {
      end = lf;
      skip = 2;
    }
    // Only the bytes present are compared, so "HT" passes and waits for more while "SSH-2" fails
    // at once, without waiting for a blank line.
    if (!QByteArrayView("HTTP/").startsWith(QByteArrayView(buffer_).first(qMin<qsizetype>(5, buffer_.size())))) {
      finish(Failure::Other, QStringLiteral("The reply is not HTTP."));
      return false;
    }
    if (end < 0) {
      if (buffer_.size() > kMaxHeadBytes) finish(Failure::Other, QStringLiteral("The reply's head is too large."));
      return false;
    }
    // The blank line stays in `head`, so that the last header also ends in a line break and
    // takeLine can return it.
    QByteArray head = buffer_.left(end + skip);
    buffer_.remove(0, end + skip);
    const std::optional<QByteArray> statusLine = takeLine(head);
    const QList<QByteArray> parts = statusLine ? statusLine->split(' ') : QList<QByteArray>{};
    bool ok = false;
    const int status = parts.size() >= 2 ? parts[1].toInt(&ok) : 0;
    if (!statusLine || !statusLine->startsWith("HTTP/1.") || !ok || status < 100 || status > 999) {
      finish(Failure::Other, QStringLiteral("The reply is not HTTP."));
      return false;
    }
    // An interim answer (100 Continue) is followed by the real one.
    if (status >= 100 && status < 200 && status != 101) continue;
    std::optional<qint64> length;
    bool chunked = false;
    while (const std::optional<QByteArray> line = takeLine(head)) {
      const qsizetype colon = line->indexOf(':');
      if (colon <= 0) continue;
      const QByteArray name = line->left(colon).trimmed();
      const QByteArray value = line->mid(colon + 1).trimmed();
      if (isNamed(name, "Content-Length")) {
        const qint64 n = value.toLongLong(&ok);
        if (!ok || n < 0) {
          finish(Failure::Other, QStringLiteral("The reply's length is not a number."));
          return false;
        }
        length = n;
      } else if (isNamed(name, "Transfer-Encoding")) {
        chunked = value.toLower().contains("chunked");
      }
    }
    headDone_ = true;
    status_ = status;
    // The order matters: a reply that cannot have a body comes first, then chunked, which
    // overrides a length. A HEAD reply with Content-Length 5000 still reports 5000 to the head
    // event, yet no bytes are awaited.
    if (request_.method == "HEAD" || status == 204 || status == 304 || status == 101)
      body_ = Body::None;
    else if (chunked)
      body_ = Body::Chunked;
    else if (length)
      body_ = *length > 0 ? Body::Length : Body::None;
    else
      body_ = Body::UntilClose;
    remaining_ = body_ == Body::Length ? *length : 0;
    if (events_.head) events_.head(status, body_ == Body::Chunked ? std::nullopt : length);
    // The head handler may have aborted the exchange.
    if (finished_) return false;
    if (body_ == Body::None) {
      finish(Failure::None);
      return false;
    }
    return true;
  }
}

void PlainHttpExchange::readBody() {
  while (!finished_ && !buffer_.isEmpty()) {
    switch (body_) {
      case Body::None:
        return;
      case Body::UntilClose:
        // buffer_ is emptied before the handler runs, and the bytes are moved out rather than
        // copied.
        deliver(std::exchange(buffer_, QByteArray()));
        return;
      case Body::Length: {
        // With 10 bytes due and 4 buffered, 4 are delivered and 6 remain. Bytes beyond the
        // announced length are not delivered.
        const qint64 n = qMin<qint64>(remaining_, buffer_.size());
        deliver(n == buffer_.size() ? std::exchange(buffer_, QByteArray()) : buffer_.left(n));
        // When the whole buffer was moved out above, it is empty by now and this removes nothing.
        buffer_.remove(0, qMin<qsizetype>(n, buffer_.size()));
        remaining_ -= n;
        if (remaining_ == 0) finish(Failure::None);
        return;
      }
      case Body::Chunked:
        // chunk_ and remaining_ outlast the call, so a chunk may be split across reads at any
        // byte.
        switch (chunk_) {
          case Chunk::Size: {
            const qsizetype lineEnd = buffer_.indexOf('\n');
            if (lineEnd < 0) {
              if (buffer_.size() > 1024) finish(Failure::Other, QStringLiteral("A chunk's size is not readable."));
              return;
            }
            QByteArray line = *takeLine(buffer_);
            // Extensions after the size are dropped: "1a;x=1" leaves hexadecimal 1a, a chunk of 26
            // bytes.
            if (const qsizetype ext = line.indexOf(';'); ext >= 0) line.truncate(ext);
            bool ok = false;
            const qulonglong size = line.trimmed().toULongLong(&ok, 16);
            // The limit is checked before the cast, which would otherwise turn a huge size
            // negative.
            if (!ok || size > qulonglong(std::numeric_limits<qint64>::max())) {
              finish(Failure::Other, QStringLiteral("A chunk's size is not readable."));
              return;
            }
            remaining_ = qint64(size);
            chunk_ = size == 0 ? Chunk::Trailer : Chunk::Data;
            break;
          }
          case Chunk::Data: {
            // Data is handed on as it comes, without waiting for the whole chunk.
            const qint64 n = qMin<qint64>(remaining_, buffer_.size());
            deliver(buffer_.left(n));
            buffer_.remove(0, n);
            remaining_ -= n;
            if (remaining_ == 0) chunk_ = Chunk::DataEnd;
            break;
          }
          case Chunk::DataEnd:
            // The line break after the data is not counted in the chunk's size, so it must be
            // removed before the next size is read.
            if (buffer_.startsWith("\r\n")) {
              buffer_.remove(0, 2);
            } else if (buffer_.startsWith('\n')) {
              buffer_.remove(0, 1);
            } else if (buffer_ == "\r") {
              return;  // the LF is still to come
            } else {
              finish(Failure::Other, QStringLiteral("A chunk does not end where its size says."));
              return;
            }
            chunk_ = Chunk::Size;
            break;
          case Chunk::Trailer: {
            // Trailer lines are dropped; the empty one ends the body.
            const std::optional<QByteArray> line = takeLine(buffer_);
            if (!line) return;
            if (line->isEmpty()) finish(Failure::None);
            break;
          }
        }
        break;
    }
  }
}

void PlainHttpExchange::deliver(const QByteArray& piece) {
  if (piece.isEmpty() || finished_) return;
  // Without a received handler the body collects in rest_ and goes out with the ending.
  if (events_.received)
    events_.received(status_, piece);
  else
    rest_ += piece;
}

void PlainHttpExchange::onDisconnected() {
  if (finished_) return;
  // What came with the close is read first.
  buffer_ += socket_->readAll();
  if (!headDone_ && !readHead() && finished_) return;
  if (headDone_) readBody();
  if (finished_) return;
  // The close is a proper end only for a body without a length. If 100 bytes were promised and 60
  // came, the ending is ConnectionClosed, though those 60 may already have been handed on.
  if (headDone_ && body_ == Body::UntilClose)
    finish(Failure::None);
  else
    finish(Failure::ConnectionClosed, QStringLiteral("Remote host closed the connection"));
}

void PlainHttpExchange::onError() {
  if (finished_) return;
  switch (socket_->error()) {
    case QAbstractSocket::RemoteHostClosedError:
      return;  // the close is read as the end of the body, or as a cut
    case QAbstractSocket::ConnectionRefusedError:
      finish(Failure::ConnectionRefused, socket_->errorString());
      return;
    case QAbstractSocket::HostNotFoundError:
      finish(Failure::HostNotFound, socket_->errorString());
      return;
    case QAbstractSocket::SocketTimeoutError:
      finish(Failure::TimedOut, socket_->errorString());
      return;
    default:
      finish(Failure::Other, socket_->errorString());
      return;
  }
}

void PlainHttpExchange::finish(Failure failure, const QString& text) {
  if (finished_) return;
  // Set before anything is called, so that an abort from a handler returns at once.
  finished_ = true;
  idle_.stop();
  // Disconnected first, because aborting the socket can emit disconnected and lead back into this
  // object.
  socket_->disconnect(this);
  socket_->abort();
  Ending ending;
  // The status is reported on failure too, if a head was read.
  ending.statusCode = status_;
  ending.failure = failure;
  ending.errorText = text;
  ending.rest = std::exchange(rest_, QByteArray());
  if (auto finished = std::move(events_.finished)) finished(ending);
  events_ = {};
  if (auto ended = std::move(ended_)) ended(this);
  // Deletion waits for the event loop, since callers further up the stack still read finished_
  // after this returns.
  deleteLater();
}

}  // namespace platform::networkmodule
