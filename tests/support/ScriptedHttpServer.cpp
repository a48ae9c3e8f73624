#include "support/ScriptedHttpServer.h"

#include <QHostAddress>
#include <QTcpSocket>

ScriptedHttpServer::ScriptedHttpServer() {
  server_.listen(QHostAddress::LocalHost, 0);
  QObject::connect(&server_, &QTcpServer::newConnection, this, [this] {
    while (QTcpSocket* socket = server_.nextPendingConnection()) {
      socket->setParent(this);
      QObject::connect(socket, &QTcpSocket::readyRead, this, [this, socket] { serve(socket); });
      QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
  });
}

QString ScriptedHttpServer::baseUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(port()); }

void ScriptedHttpServer::serve(QTcpSocket* socket) {
  // Wait for the whole request: the headers, then Content-Length bytes of body.
  const QByteArray buffered = socket->peek(socket->bytesAvailable());
  const qsizetype headerEnd = buffered.indexOf("\r\n\r\n");
  if (headerEnd < 0) return;
  Request request;
  const QList<QByteArray> lines = buffered.left(headerEnd).split('\n');
  const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
  request.method = first.value(0);
  request.path = first.value(1);
  for (qsizetype i = 1; i < lines.size(); ++i) {
    const qsizetype colon = lines[i].indexOf(':');
    if (colon > 0) request.headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
  }
  const qsizetype length = request.headers.value("content-length", "0").toLongLong();
  if (buffered.size() < headerEnd + 4 + length) return;
  socket->read(headerEnd + 4);
  request.body = socket->read(length);
  requests_.append(request);

  const Reply reply = handler_ ? handler_(request) : Reply{};
  QByteArray out = "HTTP/1.1 " + QByteArray::number(reply.status) + " Scripted\r\n";
  out += "Content-Type: application/json\r\n";
  out += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n";
  out += "Connection: close\r\n\r\n";
  out += reply.body;
  socket->write(out);
  socket->disconnectFromHost();
}

ScriptedHttpServer::Redirect::Redirect(const ScriptedHttpServer& server) : Redirect(server.baseUrl()) {}

ScriptedHttpServer::Redirect::Redirect(const QString& baseUrl) { qputenv("PELLORA_SERVICE_URL", baseUrl.toUtf8()); }

ScriptedHttpServer::Redirect::~Redirect() { qunsetenv("PELLORA_SERVICE_URL"); }
