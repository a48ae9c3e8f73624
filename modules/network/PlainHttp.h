#pragma once
// HTTP without TLS, read in bounded steps.
//
// Qt's HTTP client reads an unencrypted connection straight from the kernel, and reads one
// chunk of a chunked body for as long as bytes keep arriving, however large the chunk says
// it is: a peer on loopback sending one endless chunk fills the process before the
// session above can stop it. Over TLS its reads stay in steps of 64 KiB. This exchange
// reads a buffered socket of 64 KiB and hands every step on, so every body meets the
// session's limits while it arrives. It speaks the HTTP/1.1 the session's requests need:
// one request per connection; a body by its length, in chunks or until the close; no
// redirect followed (a redirect is a reply like any other).

#include <QByteArray>
#include <QObject>
#include <QTimer>

#include <functional>
#include <optional>

#include "platform/foundation/NetworkModule.h"

class QTcpSocket;

namespace platform::networkmodule {

class PlainHttpExchange : public QObject {
 public:
  // Most bytes read from the connection in one step.
  static constexpr qint64 kStepBytes = 64 << 10;
  // Most bytes of a reply's head, and of a chunk's size line.
  static constexpr qsizetype kMaxHeadBytes = 64 << 10;

  // `ended` runs once, after the finished event; the exchange then deletes itself later.
  // Its time-out runs from here, also while it waits to be started.
  PlainHttpExchange(const Request& request, ExchangeEvents events, std::function<void(PlainHttpExchange*)> ended);
  ~PlainHttpExchange() override;

  void start();
  // Ends the exchange with Failure::Aborted, unless it has ended.
  void abort();

 private:
  enum class Body { None, Length, Chunked, UntilClose };
  enum class Chunk { Size, Data, DataEnd, Trailer };

  void onConnected();
  void onReadyRead();
  void onDisconnected();
  void onError();
  // Reads what the head needs; false while it is not whole.
  bool readHead();
  // Hands on the body bytes in `buffer_`, as far as the body's framing says.
  void readBody();
  void deliver(const QByteArray& piece);
  void finish(Failure failure, const QString& text = {});

  Request request_;
  ExchangeEvents events_;
  std::function<void(PlainHttpExchange*)> ended_;
  QTcpSocket* socket_;
  QTimer idle_;  // the transfer time-out: no byte either way for this long
  QByteArray buffer_;  // read but not yet taken
  QByteArray rest_;    // the body, when it is not handed on as it comes
  bool headDone_ = false;
  std::optional<int> status_;
  Body body_ = Body::None;
  qint64 remaining_ = 0;  // of the body (Length) or of the current chunk (Data)
  Chunk chunk_ = Chunk::Size;
  bool finished_ = false;
};

}  // namespace platform::networkmodule
