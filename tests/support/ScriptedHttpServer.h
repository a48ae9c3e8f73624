#pragma once
// A loopback HTTP server on the main thread that answers every request with what the test
// scripts (any status, any bytes) and keeps what it received. For replies the real service
// would never give: garbage, torn envelopes, error statuses.

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QTcpServer>

#include <functional>

class ScriptedHttpServer : public QObject {
 public:
  struct Request {
    QByteArray method;
    QByteArray path;
    QMap<QByteArray, QByteArray> headers;  // names in lower case
    QByteArray body;
  };
  struct Reply {
    int status = 200;
    QByteArray body;
  };
  using Handler = std::function<Reply(const Request&)>;

  ScriptedHttpServer();
  // "http://127.0.0.1:<port>"
  QString baseUrl() const;
  quint16 port() const { return server_.serverPort(); }
  void setHandler(Handler handler) { handler_ = std::move(handler); }
  void setReply(Reply reply) {
    handler_ = [reply](const Request&) { return reply; };
  }
  const QList<Request>& requests() const { return requests_; }

  // Points the URL session's service redirect at this server for the guard's lifetime.
  class Redirect {
   public:
    explicit Redirect(const ScriptedHttpServer& server);
    explicit Redirect(const QString& baseUrl);
    ~Redirect();
  };

 private:
  void serve(class QTcpSocket* socket);
  QTcpServer server_;
  Handler handler_;
  QList<Request> requests_;
};
