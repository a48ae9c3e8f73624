// Qt Network's HTTP client and network information, built as a module the application loads
// when it first sends a request or looks for the network (see platform/foundation/NetworkModule.h).
#include "platform/foundation/NetworkModule.h"

#include "PlainHttp.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibrary>
#include <QNetworkAccessManager>
#include <QNetworkInformation>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>

#include <deque>
#include <map>
#include <set>

namespace platform::networkmodule {
namespace {

std::optional<int> statusOf(const QNetworkReply* reply) {
  const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
  if (!status.isValid()) return std::nullopt;
  return status.toInt();
}

Failure failureOf(QNetworkReply::NetworkError e) {
  if (e == QNetworkReply::NoError) return Failure::None;
  if ((e >= QNetworkReply::ContentAccessDenied && e <= QNetworkReply::UnknownContentError) ||
      e == QNetworkReply::ProtocolInvalidOperationError ||
      (e >= QNetworkReply::InternalServerError && e <= QNetworkReply::UnknownServerError))
    return Failure::RestatesStatus;
  switch (e) {
    case QNetworkReply::OperationCanceledError: return Failure::Aborted;
    case QNetworkReply::TimeoutError: return Failure::TimedOut;
    case QNetworkReply::ConnectionRefusedError: return Failure::ConnectionRefused;
    case QNetworkReply::HostNotFoundError: return Failure::HostNotFound;
    case QNetworkReply::RemoteHostClosedError: return Failure::ConnectionClosed;
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::BackgroundRequestNotAllowedError: return Failure::Offline;
    case QNetworkReply::SslHandshakeFailedError:
    case QNetworkReply::InsecureRedirectError: return Failure::Insecure;
    case QNetworkReply::ProtocolUnknownError: return Failure::UnknownProtocol;
    default: return Failure::Other;
  }
}

class QtExchange : public Exchange {
 public:
  explicit QtExchange(QNetworkReply* reply) : reply_(reply) {}
  void abort() override {
    if (reply_) reply_->abort();
  }

 private:
  QPointer<QNetworkReply> reply_;  // the reply deletes itself once it has ended
};

class PlainExchangeHandle : public Exchange {
 public:
  explicit PlainExchangeHandle(PlainHttpExchange* exchange) : exchange_(exchange) {}
  void abort() override {
    if (exchange_) exchange_->abort();
  }

 private:
  QPointer<PlainHttpExchange> exchange_;
};

// Requests over TLS go through Qt's client; plain HTTP through our own (PlainHttp.h).
class QtTransport : public Transport {
  static constexpr qint64 kReadBufferBytes = 1 << 20;
  // Connections to one host and port at once, as Qt's client (and a phone's URL loading)
  // allow; later exchanges wait for one to end. This also bounds what replies to one host
  // hold together: so many bodies, each within its limit.
  static constexpr int kConnectionsPerHost = 6;

 public:
  ~QtTransport() override {
    closing_ = true;  // no waiting exchange starts now
    const auto replies = running_;  // aborting ends and removes them
    for (QNetworkReply* r : replies) r->abort();
    const auto plain = plain_;
    for (PlainHttpExchange* e : plain) e->abort();
  }

  std::unique_ptr<Exchange> start(const Request& request, ExchangeEvents events) override {
    if (request.url.scheme() == QLatin1String("http")) {
      const QString host = request.url.host().toLower() + QLatin1Char(':') + QString::number(request.url.port(80));
      auto* exchange = new PlainHttpExchange(request, std::move(events),
                                             [this, host](PlainHttpExchange* ended) { plainEnded(host, ended); });
      plain_.insert(exchange);
      Host& h = hosts_[host];
      if (h.connected < kConnectionsPerHost) {
        ++h.connected;
        connected_.insert(exchange);
        exchange->start();
      } else {
        h.waiting.push_back(exchange);
      }
      return std::make_unique<PlainExchangeHandle>(exchange);
    }
    QNetworkRequest req(request.url);
    req.setTransferTimeout(request.transferTimeoutMs);
    for (const auto& [name, value] : request.headers) req.setRawHeader(name, value);
    QNetworkReply* reply = request.method == "GET" && request.body.isEmpty()
                               ? manager_.get(req)
                               : manager_.sendCustomRequest(req, request.method, request.body);
    running_.insert(reply);
    auto ev = std::make_shared<ExchangeEvents>(std::move(events));
    if (ev->head) {
      QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [ev, reply] {
        const std::optional<int> status = statusOf(reply);
        // A redirect's head says nothing of the body that will come.
        if (!status || (*status >= 300 && *status < 400)) return;
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (auto head = std::move(ev->head)) {
          ev->head = nullptr;
          head(*status, length.isValid() ? std::optional<qint64>(length.toLongLong()) : std::nullopt);
        }
      });
    }
    if (ev->received) {
      // Read as it comes, the reply holds no more than this much that is not yet handed
      // on: the HTTP thread stops reading the socket until it is taken.
      reply->setReadBufferSize(kReadBufferBytes);
      QObject::connect(reply, &QNetworkReply::readyRead, reply, [ev, reply] {
        const std::optional<int> status = statusOf(reply);
        ev->received(status, reply->readAll());
      });
    }
    QObject::connect(reply, &QNetworkReply::finished, reply, [this, ev, reply] {
      running_.erase(reply);
      Ending ending;
      ending.statusCode = statusOf(reply);
      ending.failure = failureOf(reply->error());
      ending.errorText = reply->errorString();
      ending.rest = reply->readAll();
      reply->deleteLater();
      if (auto done = std::move(ev->finished)) done(ending);
      ev->received = nullptr;
    });
    return std::make_unique<QtExchange>(reply);
  }

 private:
  struct Host {
    int connected = 0;
    std::deque<PlainHttpExchange*> waiting;  // in the order they were started
  };

  // An exchange has ended (a waiting one too, when it was aborted): the next waiting one of
  // its host takes its connection.
  void plainEnded(const QString& host, PlainHttpExchange* ended) {
    plain_.erase(ended);
    auto it = hosts_.find(host);
    if (it == hosts_.end()) return;
    Host& h = it->second;
    if (connected_.erase(ended) == 0) {
      std::erase(h.waiting, ended);
    } else {
      --h.connected;
      if (!closing_ && !h.waiting.empty()) {
        PlainHttpExchange* next = h.waiting.front();
        h.waiting.pop_front();
        ++h.connected;
        connected_.insert(next);
        next->start();
      }
    }
    if (h.connected == 0 && h.waiting.empty()) hosts_.erase(it);
  }

  std::set<QNetworkReply*> running_;
  std::set<PlainHttpExchange*> plain_;      // each deletes itself once it has ended
  std::set<PlainHttpExchange*> connected_;  // those of plain_ that were started
  std::map<QString, Host> hosts_;
  bool closing_ = false;
  // Owns the replies; destroyed before the set that lists them.
  QNetworkAccessManager manager_;
};

NetworkPath pathOf(const QNetworkInformation* info) {
  NetworkPath p;
  p.status = info->reachability() == QNetworkInformation::Reachability::Disconnected
                 ? NetworkPath::Status::Unsatisfied
                 : NetworkPath::Status::Satisfied;
  switch (info->transportMedium()) {
    case QNetworkInformation::TransportMedium::WiFi:
      p.interface = NetworkPath::Interface::WiFi;
      break;
    case QNetworkInformation::TransportMedium::Cellular:
      p.interface = NetworkPath::Interface::Cellular;
      break;
    case QNetworkInformation::TransportMedium::Ethernet:
      p.interface = NetworkPath::Interface::Wired;
      break;
    default:
      p.interface = NetworkPath::Interface::Other;
      break;
  }
  return p;
}

class QtPathReader : public PathReader {
 public:
  QtPathReader(QNetworkInformation* info, PathEvents events) : info_(info), events_(std::move(events)) {
    auto changed = [this] {
      if (events_.changed) events_.changed(pathOf(info_));
    };
    reachability_ = QObject::connect(info, &QNetworkInformation::reachabilityChanged, info, changed);
    medium_ = QObject::connect(info, &QNetworkInformation::transportMediumChanged, info, changed);
  }
  ~QtPathReader() override {
    QObject::disconnect(reachability_);
    QObject::disconnect(medium_);
  }
  NetworkPath path() const override { return pathOf(info_); }

 private:
  QNetworkInformation* info_;
  PathEvents events_;
  QMetaObject::Connection reachability_;
  QMetaObject::Connection medium_;
};

std::unique_ptr<Transport> makeTransport() { return std::make_unique<QtTransport>(); }

std::unique_ptr<PathReader> readPath(PathEvents events) {
  if (!QNetworkInformation::loadDefaultBackend()) return nullptr;
  QNetworkInformation* info = QNetworkInformation::instance();
  if (!info) return nullptr;
  return std::make_unique<QtPathReader>(info, std::move(events));
}

// The default backend is chosen among every network-information plugin, each made to ask
// it: all of them are loaded here (not made), so their libraries are mapped and relocated on
// the calling thread. A library loaded this way stays loaded; the plugin loader finds it so.
void preparePath() {
  for (const QString& folder : QCoreApplication::libraryPaths()) {
    const QDir plugins(folder + QStringLiteral("/networkinformation"));
    for (const QFileInfo& file : plugins.entryInfoList(QDir::Files)) {
      QLibrary library(file.absoluteFilePath());
      library.load();
    }
  }
}

const Module kModule{&makeTransport, &readPath, &preparePath};

}  // namespace
}  // namespace platform::networkmodule

extern "C" __attribute__((visibility("default"))) const platform::networkmodule::Module* pellora_network_module() {
  return &platform::networkmodule::kModule;
}
