#pragma once
// Qt Network as a loadable module: it brings Kerberos, the proxy resolver and the resolver
// library with it, none of which a launch needs before its first picture (no request goes
// out before it). The URL session loads the module when its thread first sends a request,
// the system's path source when it first looks for the network. Qt value types cross
// between the module and the program (both use the same Qt libraries); no QObject does.

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

#include "platform/foundation/PathMonitor.h"

namespace platform::networkmodule {

struct Request {
  QUrl url;
  QByteArray method;
  QList<QPair<QByteArray, QByteArray>> headers;
  QByteArray body;
  int transferTimeoutMs = 0;  // longest wait for the next byte
};

// How an exchange failed, in the kinds the session tells apart.
enum class Failure {
  None,
  RestatesStatus,  // an error that only restates the HTTP status (4xx, 5xx)
  Aborted,         // aborted: by the caller, or by the transfer time-out
  TimedOut,
  ConnectionRefused,
  HostNotFound,
  ConnectionClosed,
  Offline,
  Insecure,  // the TLS handshake failed, or a redirect left TLS
  UnknownProtocol,
  Other,
};

struct Ending {
  std::optional<int> statusCode;  // none without an HTTP reply
  Failure failure = Failure::None;
  QString errorText;  // the transport's own text of the failure
  QByteArray rest;    // the body not handed over as it arrived
};

// All on the thread that started the exchange.
struct ExchangeEvents {
  // When set: once the head of the final reply (not of a redirect) has arrived, before its
  // body, with its status and the length it declares (none without a Content-Length).
  std::function<void(int statusCode, std::optional<qint64> contentLength)> head;
  // When set: at each arrival of body bytes, the reply's status so far and the new bytes
  // (possibly none). When not set, the whole body comes with the ending.
  std::function<void(std::optional<int> statusCode, const QByteArray& piece)> received;
  // Once.
  std::function<void(const Ending&)> finished;
};

// One request in flight. Dropping the handle does not end it.
class Exchange {
 public:
  virtual ~Exchange() = default;
  // Ends the exchange with Failure::Aborted, unless it has ended.
  virtual void abort() = 0;
};

// The HTTP client of one thread: used and destroyed on the thread that made it. Destroying
// it aborts what is still running (each exchange reports its ending first).
class Transport {
 public:
  virtual ~Transport() = default;
  virtual std::unique_ptr<Exchange> start(const Request& request, ExchangeEvents events) = 0;
};

// The system's network path, from the default network-information backend. Main thread.
class PathReader {
 public:
  virtual ~PathReader() = default;
  virtual NetworkPath path() const = 0;
};

struct PathEvents {
  // At each change of the reachability or the medium. Main thread.
  std::function<void(const NetworkPath&)> changed;
};

struct Module {
  std::unique_ptr<Transport> (*makeTransport)();
  // Null when the machine has no backend.
  std::unique_ptr<PathReader> (*readPath)(PathEvents events);
  // Loads the libraries readPath's backends come from, without making a backend. Any
  // thread: called on a worker first, it leaves readPath only the backend to make.
  void (*preparePath)();
};

// The one symbol the module exports.
inline constexpr const char* kEntryPoint = "pellora_network_module";
using EntryPoint = const Module* (*)();

// The module, loaded on first use; null with `error` when it cannot be. Any thread.
const Module* load(QString* error);

// Tests: loads the module from `path` instead of where the build put it, from the next
// load on; empty restores the built one.
void setModulePathForTesting(const QString& path);

}  // namespace platform::networkmodule
