/*
 * Runs a small HTTP server on a thread of its own and answers the application's calls with
 * standard, scripted or deliberately broken replies. Each connection carries one request: it is
 * parsed, its envelope opened, recorded, matched with a reply, perhaps delayed, then answered,
 * after which the connection closes. The public methods run on the caller's thread and share one
 * State with the server; its mutex guards options, scripts, jobs and recorded requests. Handlers
 * work on a copy of the options and avoid holding the lock while they draw or send. Starting and
 * stopping are blocking calls into the service thread, so neither may be made from that thread.
 */
#include "localservice/LocalService.h"

#include <QDateTime>
#include <QDebug>
#include <QHash>
#include <QJsonDocument>
#include <QMap>
#include <QPointer>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <mutex>

#include "LocalServiceKeys.h"
#include "envelope/Envelope.h"
#include "envelope/Utf8.h"
#include "localservice/DemoContent.h"
#include "localservice/HttpMessage.h"

namespace localservice {

QString operationName(Operation op) {
  switch (op) {
    case Operation::Configuration: return QStringLiteral("configuration");
    case Operation::LogUpload: return QStringLiteral("log upload");
    case Operation::CrashUpload: return QStringLiteral("crash upload");
    case Operation::TaskCreate: return QStringLiteral("job creation");
    case Operation::TaskInfo: return QStringLiteral("status query");
    case Operation::ArtTemplates: return QStringLiteral("template catalogue");
    case Operation::VorlixTools: return QStringLiteral("tool list");
    case Operation::Chat: return QStringLiteral("chat question");
    case Operation::Picture: return QStringLiteral("picture");
    case Operation::Video: return QStringLiteral("video");
    case Operation::Unknown: break;
  }
  return QStringLiteral("unknown");
}

// The first matching prefix decides. Each ends in a slash, so "/i0/x" is a configuration call
// while "/i0" alone is unknown. No prefix is the beginning of another, so their order is free.
Operation operationForPath(const QString& path) {
  struct Route {
    const char* prefix;
    Operation op;
  };
  static const Route kRoutes[] = {
      {"/i0/", Operation::Configuration},
      {"/i1/", Operation::LogUpload},
      {"/i2/", Operation::CrashUpload},
      {"/i4/lensora/create_job/", Operation::TaskCreate},
      {"/i4/lensora/task_info/", Operation::TaskInfo},
      {"/i4/lensora/art_templates/", Operation::ArtTemplates},
      {"/i4/lensora/vorlix_tools/", Operation::VorlixTools},
      {"/i4/aichat_question_stream/", Operation::Chat},
      {"/pictures/", Operation::Picture},
      {"/videos/", Operation::Video},
  };
  for (const Route& r : kRoutes)
    if (path.startsWith(QLatin1String(r.prefix))) return r.op;
  return Operation::Unknown;
}

Reply Reply::object(QJsonObject body, int status) {
  Reply r;
  r.kind = Kind::Json;
  r.json = std::move(body);
  r.status = status;
  return r;
}

Reply Reply::code(int code) { return object(QJsonObject{{"code", code}}); }

Reply Reply::raw(QByteArray bytes, int status) {
  Reply r;
  r.kind = Kind::Raw;
  r.rawBody = std::move(bytes);
  r.status = status;
  return r;
}

Reply Reply::cutOff() {
  Reply r;
  r.kind = Kind::CutOff;
  return r;
}

Reply Reply::endless() {
  Reply r;
  r.kind = Kind::Endless;
  return r;
}

Reply Reply::hugeBlock() {
  Reply r;
  r.kind = Kind::HugeBlock;
  return r;
}

// Sets only the size and leaves the kind alone. The size is read where respond() produces an
// answer of its own, not for scripted JSON or raw bytes.
Reply Reply::padded(qint64 bytes) {
  Reply r;
  r.paddedTo = bytes;
  return r;
}

// The modifiers change the reply in place and return it, so they can be chained. A status of 0
// leaves the choice to respond().
Reply& Reply::withStatus(int s) {
  status = s;
  return *this;
}
// Once set, this choice overrides the service-wide sealReplies option for the one reply; a reply
// that has none follows the option.
Reply& Reply::plain() {
  sealed = false;
  return *this;
}
Reply& Reply::sealedReply() {
  sealed = true;
  return *this;
}
Reply& Reply::delayed(int ms) {
  delayMs = ms;
  return *this;
}
// Has an effect on chat streams only, where about half of the chunks are sent and the final one is
// left out.
Reply& Reply::cut() {
  cutStream = true;
  return *this;
}
Reply& Reply::withPieces(QStringList pieces) {
  chatPieces = std::move(pieces);
  return *this;
}
// Applies to chat streams. With 0 or less, each block travels in a chunk of its own; a positive
// size cuts the joined text wherever it falls, even inside a block.
Reply& Reply::inChunksOf(int bytes) {
  chunkSize = bytes;
  return *this;
}

QByteArray RecordedRequest::header(const QByteArray& name) const {
  for (const auto& [n, v] : headers)
    if (n.compare(name, Qt::CaseInsensitive) == 0) return v;
  return {};
}

// Parses the opened text, not the body as sent. Text that is not a JSON object gives an empty
// object, so lookups on it simply find nothing.
QJsonObject RecordedRequest::json() const { return QJsonDocument::fromJson(openedBody.toUtf8()).object(); }

namespace {
struct OutcomeName {
  JobOutcome outcome;
  const char* name;
};
// Used for both directions, name to outcome and back. An outcome without a row would have an empty
// name and could not be chosen by text.
constexpr OutcomeName kOutcomeNames[] = {
    {JobOutcome::Done, "done"},
    {JobOutcome::Failed, "failed"},
    {JobOutcome::NoUrl, "no-url"},
    {JobOutcome::BadUrl, "bad-url"},
    {JobOutcome::Never, "never"},
    {JobOutcome::Slow, "slow"},
    {JobOutcome::PictureMissing, "picture-missing"},
    {JobOutcome::PictureNotImage, "picture-not-image"},
    {JobOutcome::SwapLimit, "swap-limit"},
    {JobOutcome::Refused, "refused"},
};

struct TargetName {
  ReplyTarget target;
  const char* name;
};
constexpr TargetName kTargetNames[] = {
    {ReplyTarget::Covers, "covers"},       {ReplyTarget::Result, "result"}, {ReplyTarget::Clips, "clips"},
    {ReplyTarget::Chat, "chat"},           {ReplyTarget::Catalogue, "catalogue"},
    {ReplyTarget::Tools, "tools"},         {ReplyTarget::Status, "status"}, {ReplyTarget::Config, "config"},
};

// The target a request belongs to; none for requests no bad reply is given to.
std::optional<ReplyTarget> targetOf(Operation op, const QString& path) {
  // Job creation and both uploads have no target, so no bad reply can be configured for them.
  // Template pictures count as covers, since only the result directory is told apart.
  switch (op) {
    case Operation::Configuration: return ReplyTarget::Config;
    case Operation::TaskInfo: return ReplyTarget::Status;
    case Operation::ArtTemplates: return ReplyTarget::Catalogue;
    case Operation::VorlixTools: return ReplyTarget::Tools;
    case Operation::Chat: return ReplyTarget::Chat;
    case Operation::Video: return ReplyTarget::Clips;
    case Operation::Picture:
      return path.startsWith(QLatin1String("/pictures/result/")) ? ReplyTarget::Result : ReplyTarget::Covers;
    default: return std::nullopt;
  }
}

// `json` with a member "padding" making its compact text `bytes` long (or as it is when it
// is that long already).
QJsonObject paddedJson(QJsonObject json, qint64 bytes) {
  // The comma, the quoted name, the colon and the empty quotes take 13 bytes. An object of 100
  // bytes padded to 200 therefore gets 87 filler characters. Counting the comma assumes that the
  // object already has a member.
  const qint64 size = QJsonDocument(json).toJson(QJsonDocument::Compact).size();
  const qint64 extra = bytes - size - qint64(sizeof(R"(,"padding":"")") - 1);
  if (extra > 0) json.insert(QStringLiteral("padding"), QString(qsizetype(extra), QLatin1Char('x')));
  return json;
}

// A picture or clip made `bytes` long, still what it was: after a clip's last box comes
// one "free" box, which players skip; after a picture's end marker, bytes decoders ignore.
QByteArray paddedMedia(QByteArray data, qint64 bytes, bool isClip) {
  const qint64 extra = bytes - data.size();
  // A box header takes 8 bytes, so with no more room than that nothing is added. A target of 0,
  // meaning no padding, also ends here because the difference is negative.
  if (extra <= 8) return data;
  if (isClip) {
    // The box size is big-endian and includes its own header. To bring a clip from 1000 to 1500
    // bytes, the size says 500 and 492 zero bytes follow the name.
    const quint32 size = quint32(extra);
    data.append(char(size >> 24)).append(char(size >> 16)).append(char(size >> 8)).append(char(size));
    data.append("free");
    data.append(QByteArray(qsizetype(extra - 8), '\0'));
  } else {
    data.append(QByteArray(qsizetype(extra), '\0'));
  }
  return data;
}

const QByteArray kNotAPicture =
    "<!DOCTYPE html>\n<html><head><title>Pellora</title></head>"
    "<body><p>This page is not a picture.</p></body></html>\n";
}  // namespace

QString jobOutcomeName(JobOutcome outcome) {
  for (const OutcomeName& n : kOutcomeNames)
    if (n.outcome == outcome) return QLatin1String(n.name);
  return {};
}

std::optional<JobOutcome> jobOutcomeFromName(const QString& name) {
  for (const OutcomeName& n : kOutcomeNames)
    if (name == QLatin1String(n.name)) return n.outcome;
  return std::nullopt;
}

QString replyTargetName(ReplyTarget target) {
  for (const TargetName& n : kTargetNames)
    if (n.target == target) return QLatin1String(n.name);
  return {};
}

// Reads entries such as "covers=endless,chat=huge-block". Empty entries are skipped, so an empty
// text gives an empty map, and a later entry for the same target replaces an earlier one. One bad
// entry rejects the whole text and is reported through error.
std::optional<QMap<ReplyTarget, Reply>> parseBadReplies(const QString& text, qint64 largeBytes, QString* error) {
  QMap<ReplyTarget, Reply> replies;
  for (const QString& part : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
    const QString target = part.section(QLatin1Char('='), 0, 0).trimmed();
    // Takes everything after the first equals sign, so a second one ends up in the mode and makes
    // it unknown.
    const QString mode = part.section(QLatin1Char('='), 1).trimmed();
    std::optional<ReplyTarget> found;
    for (const TargetName& n : kTargetNames)
      if (target == QLatin1String(n.name)) found = n.target;
    std::optional<Reply> reply;
    // Chat has no "large" mode: its answer is streamed in blocks and never looks at the padding
    // size.
    if (mode == QLatin1String("endless"))
      reply = Reply::endless();
    else if (mode == QLatin1String("huge-block"))
      reply = Reply::hugeBlock();
    else if (mode == QLatin1String("large") && found != ReplyTarget::Chat)
      reply = Reply::padded(largeBytes);
    if (!found || !reply) {
      if (error) *error = part.trimmed();
      return std::nullopt;
    }
    replies.insert(*found, *reply);
  }
  return replies;
}

// Empty entries are kept here and match no name, so both an empty text and "done,,failed" are
// refused.
std::optional<QList<JobOutcome>> parseJobOutcomes(const QString& text, QString* error) {
  QList<JobOutcome> outcomes;
  for (const QString& part : text.split(QLatin1Char(','))) {
    const std::optional<JobOutcome> outcome = jobOutcomeFromName(part.trimmed());
    if (!outcome) {
      if (error) *error = part.trimmed();
      return std::nullopt;
    }
    outcomes << *outcome;
  }
  return outcomes;
}

namespace {
// What tells this run's task ids from those of every other: the start time, and a random
// part for two services started within the same millisecond.
QString makeRunMark() {
  // Base 36 keeps the mark short. The random part is below 36 to the fourth power, so it fits four
  // digits, and the padding keeps it at exactly four: 35 becomes "000z".
  return QString::number(QDateTime::currentMSecsSinceEpoch(), 36) +
         QString::number(QRandomGenerator::system()->bounded(36 * 36 * 36 * 36), 36).rightJustified(4, QLatin1Char('0'));
}
}  // namespace

// Created by an accepted job creation and kept for the life of the service. The record is the
// whole request, since resultPicture() needs its photos when the result is first downloaded.
struct Job {
  QJsonObject record;
  JobOutcome outcome = JobOutcome::Done;
  int queries = 0;
  QByteArray picture;  // drawn at the first download
};

// Shared by the service object and its server through a shared_ptr. Everything that changes is
// touched under the mutex, except the atomic counter; the run mark is constant and needs no lock.
// The mutex is not recursive, so nothing that takes it may be called while it is held.
struct LocalService::State {
  mutable std::mutex mutex;
  Options options;
  QMap<Operation, QList<Reply>> scripts;
  QList<RecordedRequest> requests;
  QHash<QString, Job> jobs;
  const QString runMark = makeRunMark();
  // Counts ids handed out, while jobsCreated counts outcomes used up. They differ because a
  // refused job takes an outcome but gets no id, and because setJobOutcomes() resets only the
  // latter.
  int nextTask = 1;
  int jobsCreated = 0;  // jobs that took an outcome
  // Drawn covers and templates by kind and id, for instance "cover/101". Results are kept with
  // their job instead.
  QHash<QString, QByteArray> pictures;
  std::atomic<qint64> flooded{0};  // body bytes of the latest endless or huge reply sent

  // The scripted reply of the next call, else the bad reply given to its target, else the
  // standard answer.
  Reply takeReply(Operation op, const QString& path) {
    std::lock_guard lock(mutex);
    auto it = scripts.find(op);
    // A scripted reply is used once and removed. The list stays in the map after its last reply is
    // gone, so finding the operation is not enough. A configured bad reply, in contrast, is copied
    // and applies to every further call.
    if (it != scripts.end() && !it->isEmpty()) return it->takeFirst();
    if (const std::optional<ReplyTarget> target = targetOf(op, path))
      if (const auto bad = options.badReplies.constFind(*target); bad != options.badReplies.constEnd()) return *bad;
    return Reply::standard();
  }
  QString taskId(int n) const { return QStringLiteral("local-%1-%2").arg(runMark).arg(n); }
  // Gives a handler a consistent copy to work with after the lock is released. Calling it with the
  // lock held would block for ever.
  Options snapshot() const {
    std::lock_guard lock(mutex);
    return options;
  }
  // The outcome of the next job; the caller holds the lock.
  JobOutcome takeOutcome() {
    const QList<JobOutcome>& list = options.jobOutcomes;
    const int n = jobsCreated++;
    // The last outcome repeats. With the list failed, done, the first job fails and all later ones
    // finish; an empty list means that every job finishes.
    return list.isEmpty() ? JobOutcome::Done : list[qMin<qsizetype>(n, list.size() - 1)];
  }
  // How long a slow job's status answer or picture waits; 0 for every other request.
  int slowDelay(const RecordedRequest& request) {
    // The id is worked out before locking, as it needs only the request. Status queries carry it
    // in the body, result downloads in the path.
    QString id;
    if (request.operation == Operation::TaskInfo) {
      id = request.json().value(QLatin1String("task_id")).toString();
    } else if (request.operation == Operation::Picture) {
      static const QRegularExpression kResult(QStringLiteral("^/pictures/result/([^/]+)\\.jpg$"));
      id = kResult.match(request.path).captured(1);
    }
    if (id.isEmpty()) return 0;
    std::lock_guard lock(mutex);
    const auto it = jobs.constFind(id);
    return it != jobs.constEnd() && it->outcome == JobOutcome::Slow ? options.slowMs : 0;
  }
};

namespace {

// A connection whose answer, once trickle() is called, leaves one byte per interval, its
// head included: the client sees a reply that is alive but never done in time. Until then
// it writes as any socket does.
class TricklingSocket : public QTcpSocket {
 public:
  using QTcpSocket::QTcpSocket;

  // From here on, writes are collected and a timer sends them. A second call changes nothing, so
  // the first interval stays. With one byte every 50 ms, an answer of 100 bytes takes about 5
  // seconds.
  void trickle(int intervalMs) {
    if (timer_) return;
    timer_ = new QTimer(this);
    connect(timer_, &QTimer::timeout, this, [this] { sendOne(); });
    timer_->start(qMax(1, intervalMs));
  }
  // Callers close right after writing, while most of a trickled answer is still waiting. The close
  // is therefore only noted here and carried out by sendOne() after the last byte.
  void disconnectFromHost() override {
    if (timer_ && sent_ < pending_.size()) {
      closing_ = true;  // after the last byte
      return;
    }
    QTcpSocket::disconnectFromHost();
  }

 protected:
  // Reports the data as written although it is only stored, so the senders need not know whether a
  // connection trickles.
  qint64 writeData(const char* data, qint64 size) override {
    if (!timer_) return QTcpSocket::writeData(data, size);
    pending_.append(data, size);
    return size;
  }

 private:
  void sendOne() {
    // A client that went away (a user leaving a slow job) closed this socket: writing past
    // the close goes into a buffer that is no longer there.
    if (state() != QAbstractSocket::ConnectedState || !isWritable()) {
      timer_->stop();
      return;
    }
    // Having caught up is not the end: more may be written later, so the timer keeps running.
    if (sent_ >= pending_.size()) return;
    QTcpSocket::writeData(pending_.constData() + sent_++, 1);
    flush();
    // Calls the base class directly, because the close that was put off is now due.
    if (sent_ == pending_.size() && closing_) QTcpSocket::disconnectFromHost();
  }

  QTimer* timer_ = nullptr;
  QByteArray pending_;
  qsizetype sent_ = 0;
  bool closing_ = false;
};

}  // namespace

// Lives on the service thread; one parser per connection, one request per connection.
class LocalService::Server : public QTcpServer {
 public:
  explicit Server(std::shared_ptr<State> state) : state_(std::move(state)) {}

  // New connections are stopped first, then the open ones are dropped without sending what is
  // left. The sockets are found as children of the server, which is why incomingConnection() makes
  // it their parent. It has to run on the service thread, where they live.
  void abortAll() {
    close();
    for (QTcpSocket* s : findChildren<QTcpSocket*>()) s->abort();
  }

 protected:
  // Overridden so that each connection gets a TricklingSocket, on which respond() relies when it
  // casts.
  void incomingConnection(qintptr descriptor) override {
    auto* socket = new TricklingSocket(this);
    if (!socket->setSocketDescriptor(descriptor)) {
      delete socket;
      return;
    }
    // Shared with the lambda, which keeps the parser and its partial input alive from one batch of
    // bytes to the next.
    auto parser = std::make_shared<HttpRequestParser>();
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QTcpSocket::readyRead, socket, [this, socket, parser] {
      const auto state = parser->feed(socket->readAll());
      if (state == HttpRequestParser::State::Bad) {
        // The message goes into the JSON text without escaping, which works because the parser's
        // error texts are fixed and contain no quotes.
        const QByteArray body = R"({"code":400,"msg":")" + parser->error() + R"("})";
        socket->write(responseHead(400, "application/json", body.size()) + body);
        socket->disconnectFromHost();
      } else if (state == HttpRequestParser::State::Complete) {
        // Bytes that arrive after a complete request must not start a second answer, so reading
        // stops before the request is handled.
        socket->disconnect(socket, &QTcpSocket::readyRead, nullptr, nullptr);
        handle(socket, parser->request());
      }
    });
  }

 private:
  void handle(QTcpSocket* socket, const HttpRequest& request);
  void respond(QPointer<QTcpSocket> socket, const HttpRequest& request, const RecordedRequest& recorded, Reply reply);
  void sendJson(QTcpSocket* socket, int status, const QJsonObject& body, bool sealed);
  void sendBytes(QTcpSocket* socket, int status, const QByteArray& contentType, const QByteArray& body);
  void stream(QPointer<QTcpSocket> socket, int status, QList<QByteArray> chunks, bool cut, int intervalMs);
  void flood(QTcpSocket* socket, Operation op, Reply::Kind kind, bool sealed);
  QJsonObject standardAnswer(Operation op, const RecordedRequest& recorded, const QString& base, int* status);

  std::shared_ptr<State> state_;
};

// Records the request, picks its reply and sends it now or later. The reply is taken before any
// delay, so scripted replies go to requests in order of arrival even when an earlier one is still
// waiting.
void LocalService::Server::handle(QTcpSocket* socket, const HttpRequest& request) {
  const Options options = state_->snapshot();
  RecordedRequest recorded;
  recorded.method = request.method;
  recorded.path = request.path();
  recorded.query = request.query();
  recorded.headers = request.headers;
  recorded.body = request.body;
  recorded.operation = operationForPath(recorded.path);
  if (!request.body.isEmpty()) {
    const QString text = Utf8::decode(request.body);
    recorded.wasEnvelope = isEnvelope(text);
    recorded.openedBody = openEnvelope(text, options.serverPrivateKeyPem);
    // Counts as opened only if the body was an envelope and text came out of it. standardAnswer()
    // refuses the request otherwise.
    recorded.opened = recorded.wasEnvelope && !recorded.openedBody.isEmpty();
  }
  {
    // Recorded before any answer leaves, so whoever has received a reply already finds its request
    // in requests().
    std::lock_guard lock(state_->mutex);
    state_->requests.append(recorded);
  }
  if (options.logRequests) {
    qInfo().noquote() << QStringLiteral("%1 %2 (%3)%4")
                             .arg(QString::fromLatin1(request.method), recorded.path, operationName(recorded.operation),
                                  recorded.wasEnvelope ? (recorded.opened ? QStringLiteral(" envelope opened")
                                                                          : QStringLiteral(" envelope NOT opened"))
                                                       : QString());
  }
  Reply reply = state_->takeReply(recorded.operation, recorded.path);
  // Only standard replies are slowed by their job; a scripted one keeps exactly the delay it was
  // given.
  if (reply.kind == Reply::Kind::Standard) reply.delayMs += state_->slowDelay(recorded);
  QPointer<QTcpSocket> guard(socket);
  if (reply.delayMs > 0) {
    // The socket is the timer's context, so a connection that is gone takes the waiting answer
    // with it. Request and reply are captured by value because the parser that owns the request
    // may not last until then.
    QTimer::singleShot(reply.delayMs, socket, [this, guard, request, recorded, reply] {
      respond(guard, request, recorded, reply);
    });
  } else {
    respond(guard, request, recorded, reply);
  }
}

void LocalService::Server::sendBytes(QTcpSocket* socket, int status, const QByteArray& contentType,
                                     const QByteArray& body) {
  socket->write(responseHead(status, contentType, body.size()));
  socket->write(body);
  // Closing lets the bytes already written go out first, so no wait is needed here.
  socket->disconnectFromHost();
}

void LocalService::Server::sendJson(QTcpSocket* socket, int status, const QJsonObject& body, bool sealed) {
  const QByteArray text = QJsonDocument(body).toJson(QJsonDocument::Compact);
  const Options options = state_->snapshot();
  // Sealing comes before the length is taken, so Content-Length describes the bytes really sent.
  sendBytes(socket, status, "application/json", sealed ? sealEnvelopeUtf8(text, options.appPublicKeyPem) : text);
}

void LocalService::Server::stream(QPointer<QTcpSocket> socket, int status, QList<QByteArray> chunks, bool cut,
                                  int intervalMs) {
  if (!socket) return;
  socket->write(chunkedHead(status, "application/json"));
  // Rounds up, so of five chunks three are sent, and a single chunk is still sent.
  if (cut) chunks = chunks.mid(0, (chunks.size() + 1) / 2);
  // One chunk per tick, so the client sees the pieces arrive one by one. Between ticks only
  // the pending timer holds the step, so a socket closed early (a cancelled request) takes
  // it along instead of leaving it to hold itself.
  auto next = std::make_shared<std::function<void(int)>>();
  *next = [socket, chunks, cut, intervalMs, weak = std::weak_ptr<std::function<void(int)>>(next)](int i) {
    if (!socket) return;
    if (i < chunks.size()) {
      socket->write(chunk(chunks[i]));
      socket->flush();
      // The first chunk leaves at once and each further step waits one interval, the closing one
      // included: five chunks at 100 ms end after 500 ms.
      QTimer::singleShot(intervalMs, socket, [step = weak.lock(), i] { (*step)(i + 1); });
      return;
    }
    if (!cut) socket->write(chunk({}));  // a cut stream never gets its final chunk
    socket->disconnectFromHost();
  };
  (*next)(0);
}

// Sends a body that is endless, or far larger than a client would expect, without building it in
// memory. A small piece is repeated and topped up whenever the connection has taken some of it.
// The status is 200 whatever the reply says.
void LocalService::Server::flood(QTcpSocket* socket, Operation op, Reply::Kind kind, bool sealed) {
  const Options options = state_->snapshot();
  const bool chat = op == Operation::Chat;
  const QByteArray type = chat || (op != Operation::Picture && op != Operation::Video) ? "application/json"
                          : op == Operation::Picture                                  ? "image/jpeg"
                                                                                      : "video/mp4";
  // What is written first, what repeats after it, and how many bytes of repeats there are
  // (none: for ever); an endless body goes out in chunks, a huge block as it is.
  QByteArray head;
  QByteArray unit;
  // Below zero means that the amount has no end; only the cap or the client then stops it.
  qint64 total = -1;
  const bool chunked = kind == Reply::Kind::Endless;
  if (kind == Reply::Kind::Endless) {
    head = chunkedHead(200, type);
    if (chat) {
      const QByteArray block = QJsonDocument(QJsonObject{{"code", 1}, {"data", "and more "}}).toJson(QJsonDocument::Compact);
      // Sealed once and then repeated, so the client receives the same valid block again and
      // again.
      unit = (sealed ? sealEnvelopeUtf8(block, options.appPublicKeyPem) : block) + "\n\n";
    } else {
      unit = "0123456789abcdef";
    }
  } else if (chat) {
    // One chunk of the whole size, holding one block whose text never ends.
    const QByteArray opening = R"({"code":1,"data":")";
    // The chunk's size line promises the whole block, and the opening JSON counts towards it. The
    // repeated letters therefore fill only the remainder, and the string inside is never closed.
    head = chunkedHead(200, type) + QByteArray::number(Reply::kHugeBlockBytes, 16) + "\r\n" + opening;
    unit = "a";
    total = Reply::kHugeBlockBytes - opening.size();
  } else {
    head = responseHead(200, type, Reply::kHugeBlockBytes);
    unit = "0123456789abcdef";
    total = Reply::kHugeBlockBytes;
  }
  // Pieces of about 256 KiB, each whole units.
  QByteArray piece = unit.repeated(qMax<qsizetype>(1, (256 << 10) / unit.size()));
  const qint64 cap = options.floodCapBytes;
  // Shared because the function is copied into the connection below and also called directly; both
  // copies must count on together.
  auto sent = std::make_shared<qint64>(0);
  QPointer<QTcpSocket> guard(socket);
  std::shared_ptr<State> state = state_;
  state->flooded = 0;
  auto topUp = [guard, piece, total, chunked, cap, sent, state] {
    if (!guard) return;
    // Only what the connection takes: the service holds no more than about 1 MiB unsent.
    while (guard->state() == QAbstractSocket::ConnectedState && guard->bytesToWrite() < (1 << 20)) {
      // Checked before each piece, so the cap can be passed by less than one piece: with 1000000
      // the fourth piece brings the count to 1048576, and then it stops. A cap of 0 means none.
      const bool capped = cap > 0 && *sent >= cap;
      if (capped || (total >= 0 && *sent >= total)) {
        guard->disconnectFromHost();
        return;
      }
      // Shortens the last piece so that the announced size is met exactly.
      QByteArray next = total >= 0 && total - *sent < piece.size() ? piece.left(total - *sent) : piece;
      *sent += next.size();
      // Counts body bytes only, without the head or the chunk framing.
      state->flooded = *sent;
      guard->write(chunked ? chunk(next) : next);
    }
  };
  socket->write(head);
  // Each time bytes leave the socket the function refills it; the direct call afterwards starts
  // the cycle.
  connect(socket, &QTcpSocket::bytesWritten, socket, topUp);
  topUp();
}

// Builds the unscripted JSON answer and sets the HTTP status beside it. Refusals the application
// is meant to read, such as an unknown task, keep status 200 and carry code 0 in the body.
QJsonObject LocalService::Server::standardAnswer(Operation op, const RecordedRequest& recorded, const QString& base,
                                                 int* status) {
  *status = 200;
  const QJsonObject body = recorded.json();
  const Options options = state_->snapshot();
  // Like the real service, every operation takes only an envelope it can open.
  if (op != Operation::Unknown && !recorded.opened) {
    *status = 400;
    return QJsonObject{{"code", 400},
                       {"msg", recorded.wasEnvelope ? "the envelope does not open" : "the request is not an envelope"}};
  }
  switch (op) {
    case Operation::Configuration:
      return DemoContent::configuration(QDateTime::currentMSecsSinceEpoch(), options.appBuildNumber);
    case Operation::LogUpload:
    case Operation::CrashUpload:
      // No outputs are passed, so the upload is only checked for its form and its records are not
      // kept.
      if (DemoContent::parseUpload(recorded.openedBody)) return QJsonObject{{"code", 1}};
      return QJsonObject{{"code", 0}, {"msg", "the upload is not a device head followed by records"}};
    case Operation::TaskCreate: {
      const QString type = body.value("api_type").toString();
      const bool known = type == QLatin1String("face-swap") || type == QLatin1String("ai-baby") ||
                         type == QLatin1String("ai-ageify");
      // Returned before an outcome is taken, so an unknown type does not use up an entry of the
      // outcome list.
      if (!known) return QJsonObject{{"code", 0}, {"msg", "unknown api_type"}};
      // Held to the end of the case: taking the outcome, numbering the task and storing the job
      // belong together.
      std::lock_guard lock(state_->mutex);
      const JobOutcome outcome = state_->takeOutcome();
      // A job refused here or just below gets neither an id nor an entry, so the next accepted job
      // continues the numbering without a gap.
      if (outcome == JobOutcome::SwapLimit) return QJsonObject{{"code", 7001}};
      if (outcome == JobOutcome::Refused) {
        *status = 500;
        return QJsonObject{{"code", 500}, {"msg", "internal error"}};
      }
      const QString id = state_->taskId(state_->nextTask++);
      state_->jobs.insert(id, Job{body, outcome, 0, {}});
      return QJsonObject{{"code", 1}, {"data", QJsonObject{{"task_id", id}}}};
    }
    case Operation::TaskInfo: {
      const QString id = body.value("task_id").toString();
      std::lock_guard lock(state_->mutex);
      auto it = state_->jobs.find(id);
      if (it == state_->jobs.end()) return QJsonObject{{"code", 0}, {"msg", "no such task"}};
      // The query is counted even when the job never finishes. With jobFinishAfter at 2, two
      // queries answer "running" and the third has the result; with 0 the first one does.
      if (it->queries++ < state_->options.jobFinishAfter || it->outcome == JobOutcome::Never)
        return QJsonObject{{"code", 1}, {"data", QJsonObject{{"task_status", 0}}}};
      const QString path = QStringLiteral("/pictures/result/%1.jpg").arg(id);
      QJsonObject data{{"task_status", 1}};
      switch (it->outcome) {
        case JobOutcome::Failed: data.insert("task_status", 2); break;
        // Reports success but leaves out "file_url".
        case JobOutcome::NoUrl: break;
        case JobOutcome::BadUrl:
          // Only the scheme changes, so the address looks complete but is not one for HTTP.
          data.insert("file_url", QString(base).replace(QRegularExpression(QStringLiteral("^https?:")),
                                                        QStringLiteral("ftp:")) + path);
          break;
        // Slow jobs and the two picture faults get a normal address as well; what is special about
        // them shows at the download.
        default: data.insert("file_url", base + path); break;
      }
      return QJsonObject{{"code", 1}, {"data", data}};
    }
    case Operation::ArtTemplates:
      return QJsonObject{{"code", 1}, {"data", DemoContent::catalogue(base)}};
    case Operation::VorlixTools:
      return QJsonObject{{"code", 1}, {"data", DemoContent::tools(base)}};
    // Chat, pictures and videos are answered by respond() before it comes here; they are listed to
    // complete the switch.
    case Operation::Chat:
    case Operation::Picture:
    case Operation::Video:
    case Operation::Unknown:
      break;
  }
  *status = 404;
  return QJsonObject{{"code", 404}, {"msg", "not found"}};
}

// Works from the most specific reply to the most general: broken transports, chat streams,
// scripted bodies, pictures, videos, then the standard JSON answer. Each branch sends and returns,
// so exactly one answer leaves. The socket may have gone during a delay, hence the test at the
// start.
void LocalService::Server::respond(QPointer<QTcpSocket> socket, const HttpRequest& request,
                                   const RecordedRequest& recorded, Reply reply) {
  if (!socket) return;
  const Options options = state_->snapshot();
  // Has to come before the first write, or the head would leave at full speed. The cast holds
  // because incomingConnection() creates no other kind of socket.
  if (options.trickled.contains(recorded.operation))
    static_cast<TricklingSocket*>(socket.data())->trickle(options.trickleIntervalMs);
  const bool sealed = reply.sealed.value_or(options.sealReplies);
  const Operation op = recorded.operation;
  // Addresses point back at whatever host the client reached us by.
  const QByteArray host = request.header("Host");
  // Without a Host header the loopback address and the listening port are used. The base has no
  // trailing slash, as the catalogue and result paths bring their own.
  const QString base = host.isEmpty() ? QStringLiteral("http://127.0.0.1:%1").arg(serverPort())
                                      : QStringLiteral("http://") + QString::fromLatin1(host);

  if (reply.kind == Reply::Kind::CutOff) {
    // Announces 4096 bytes, sends 13 and closes, so the client sees a body that breaks off in the
    // middle of a name.
    socket->write(responseHead(reply.status ? reply.status : 200, "application/json", 4096));
    socket->write(R"({"code":1,"da)");
    socket->disconnectFromHost();
    return;
  }

  if (reply.kind == Reply::Kind::Endless || reply.kind == Reply::Kind::HugeBlock) {
    flood(socket, op, reply.kind, sealed);
    return;
  }

  if (op == Operation::Chat) {
    const int status = reply.status ? reply.status : 200;
    QByteArray text;
    // Raw bytes are streamed as given: not sealed, and not split into blocks.
    if (reply.kind == Reply::Kind::Raw) {
      text = reply.rawBody;
    } else {
      QList<QJsonObject> blocks;
      if (reply.kind == Reply::Kind::Json) {
        blocks << reply.json;
      } else {
        // Scripted pieces replace the usual answer. The question is read under the key
        // "queststion", spelled exactly so.
        const QStringList pieces = reply.chatPieces.isEmpty()
                                       ? DemoContent::chatAnswer(recorded.json().value("queststion").toString())
                                       : reply.chatPieces;
        for (const QString& piece : pieces) blocks << QJsonObject{{"code", 1}, {"data", piece}};
      }
      QList<QByteArray> perBlock;
      for (const QJsonObject& block : blocks) {
        const QByteArray json = QJsonDocument(block).toJson(QJsonDocument::Compact);
        // Each block is sealed on its own and closed by a blank line, so a client can open it
        // without waiting for the rest.
        perBlock << (sealed ? sealEnvelopeUtf8(json, options.appPublicKeyPem) : json) + "\n\n";
      }
      if (reply.chunkSize <= 0) {
        stream(socket, status, perBlock, reply.cutStream, options.chatBlockIntervalMs);
        return;
      }
      // Joining first lets chunk borders fall anywhere, which makes the client put blocks together
      // across chunks.
      text = perBlock.join();
    }
    QList<QByteArray> chunks;
    // Raw text without a chunk size goes out as one chunk. The lower bound of 1 keeps the step
    // below from being zero.
    const int size = reply.chunkSize > 0 ? reply.chunkSize : int(qMax<qsizetype>(1, text.size()));
    for (qsizetype i = 0; i < text.size(); i += size) chunks << text.mid(i, size);
    stream(socket, status, chunks, reply.cutStream, options.chatBlockIntervalMs);
    return;
  }

  if (reply.kind == Reply::Kind::Raw) {
    sendBytes(socket, reply.status ? reply.status : 200, "application/json", reply.rawBody);
    return;
  }
  if (reply.kind == Reply::Kind::Json) {
    sendJson(socket, reply.status ? reply.status : 200, reply.json, sealed);
    return;
  }

  if (op == Operation::Picture) {
    static const QRegularExpression kPicture(QStringLiteral("^/pictures/(result|cover|template)/([^/]+)\\.jpg$"));
    const QRegularExpressionMatch m = kPicture.match(recorded.path);
    QByteArray bytes;
    if (m.hasMatch()) {
      const QString kind = m.captured(1);
      const QString id = m.captured(2);
      if (kind == QLatin1String("result")) {
        QJsonObject record;
        bool found = false;
        JobOutcome outcome = JobOutcome::Done;
        {
          // Copies what is needed and releases the lock, because drawing a result takes time and
          // would hold up callers of the public methods.
          std::lock_guard lock(state_->mutex);
          auto it = state_->jobs.find(id);
          if (it != state_->jobs.end()) {
            found = true;
            bytes = it->picture;
            record = it->record;
            outcome = it->outcome;
          }
        }
        // The status answer did give an address; the download now ends in the common 404 below.
        if (outcome == JobOutcome::PictureMissing) {
          found = false;
          bytes.clear();
        } else if (outcome == JobOutcome::PictureNotImage) {
          sendBytes(socket, reply.status ? reply.status : 200, "text/html; charset=utf-8",
                    request.method == "HEAD" ? QByteArray() : kNotAPicture);
          return;
        }
        // Drawn at the first download and kept, so later ones return the same bytes. The job is
        // still there when the lock is taken again, since jobs are not removed.
        if (found && bytes.isEmpty()) {
          bytes = DemoContent::resultPicture(record);
          std::lock_guard lock(state_->mutex);
          state_->jobs[id].picture = bytes;
        }
      } else {
        bool ok = false;
        const qint64 templateId = id.toLongLong(&ok);
        // An id has to be a whole number from the catalogue before anything is drawn or cached.
        if (ok && DemoContent::isTemplate(templateId)) {
          const QString key = kind + QLatin1Char('/') + id;
          {
            std::lock_guard lock(state_->mutex);
            bytes = state_->pictures.value(key);
          }
          // The lock is free while drawing. No other request can draw the same picture meanwhile,
          // as all of them are handled on the service thread.
          if (bytes.isEmpty()) {
            bytes = kind == QLatin1String("cover") ? DemoContent::coverPicture(templateId)
                                                   : DemoContent::templatePicture(templateId);
            std::lock_guard lock(state_->mutex);
            state_->pictures.insert(key, bytes);
          }
        }
      }
    }
    // A path of the wrong form, an unknown id and a missing result all arrive here with no bytes.
    if (bytes.isEmpty()) {
      sendBytes(socket, reply.status ? reply.status : 404, "application/json", R"({"code":404,"msg":"not found"})");
    } else {
      sendBytes(socket, reply.status ? reply.status : 200, "image/jpeg",
                request.method == "HEAD" ? QByteArray() : paddedMedia(bytes, reply.paddedTo, false));
    }
    return;
  }

  if (op == Operation::Video) {
    static const QRegularExpression kVideo(QStringLiteral("^/videos/([^/]+)\\.mp4$"));
    const QRegularExpressionMatch m = kVideo.match(recorded.path);
    const QByteArray clip = m.hasMatch() ? DemoContent::demoVideo(m.captured(1)) : QByteArray();
    if (clip.isEmpty()) {
      sendBytes(socket, reply.status ? reply.status : 404, "application/json", R"({"code":404,"msg":"not found"})");
    } else {
      sendBytes(socket, reply.status ? reply.status : 200, "video/mp4",
                request.method == "HEAD" ? QByteArray() : paddedMedia(clip, reply.paddedTo, true));
    }
    return;
  }

  int status = 200;
  QJsonObject answer = standardAnswer(op, recorded, base, &status);
  // Errors are not padded. The size is measured on the plain JSON, so a sealed answer has a
  // different length on the wire.
  if (reply.paddedTo > 0 && status == 200) answer = paddedJson(std::move(answer), reply.paddedTo);
  // Errors of our own (unknown path, unopenable body) are plain, as a web server's would be.
  sendJson(socket, reply.status ? reply.status : status, answer, status == 200 && sealed);
}

// Keys supplied by the caller take precedence; each one left empty is filled on its own, so one of
// each kind can be combined.
Options withBuiltInKeys(Options options) {
  if (options.serverPrivateKeyPem.isEmpty())
    options.serverPrivateKeyPem = QString::fromUtf8(LocalServiceKeys::kServerPrivateKeyPem);
  if (options.appPublicKeyPem.isEmpty()) options.appPublicKeyPem = QString::fromUtf8(LocalServiceKeys::kAppPublicKeyPem);
  return options;
}

// Tests the options as given and does not fill in built-in keys itself. An empty result means that
// both keys are there; otherwise the text names, for each absent key, the argument and the build
// setting that supply it.
QString missingKeys(const Options& options) {
  QStringList pass, settings;
  if (options.serverPrivateKeyPem.isEmpty()) {
    pass << QStringLiteral("--server-private-key <PEM file> (the private half of PELLORA_SERVER_PUBLIC_KEY)");
    settings << QStringLiteral("PELLORA_LOCAL_SERVER_PRIVATE_KEY");
  }
  if (options.appPublicKeyPem.isEmpty()) {
    pass << QStringLiteral("--app-public-key <PEM file> (the public half of PELLORA_APP_PRIVATE_KEY)");
    settings << QStringLiteral("PELLORA_LOCAL_APP_PUBLIC_KEY");
  }
  if (pass.isEmpty()) return {};
  return QStringLiteral(
             "the build was given keys of its own, and the local service has no matching halves to "
             "open requests and seal replies with: pass %1, or configure the build with %2")
      .arg(pass.join(QStringLiteral(" and ")), settings.join(QStringLiteral(" and ")));
}

// The server has no parent, because an object with one cannot be moved to another thread. The
// thread is not running yet, so nothing can use the server before start().
LocalService::LocalService(Options options) : state_(std::make_shared<State>()), thread_(new QThread) {
  state_->options = withBuiltInKeys(std::move(options));
  server_ = new Server(state_);
  thread_->setObjectName(QStringLiteral("LocalService"));
  server_->moveToThread(thread_);
}

// The thread must have ended before the server is deleted from here, which is why stop() comes
// first.
LocalService::~LocalService() {
  stop();
  delete server_;
  delete thread_;
}

bool LocalService::start(quint16 port, const QHostAddress& address) {
  if (!thread_->isRunning()) thread_->start();
  bool listening = false;
  // Listening has to happen on the server's own thread. The call blocks until it is done, which is
  // what makes capturing local variables by reference possible.
  QMetaObject::invokeMethod(
      server_,
      [&] {
        // A service that already listens keeps its port and reports success, whatever port is
        // asked for now. With port 0 the system picks one, so the real number is read back
        // afterwards.
        listening = server_->isListening() || server_->listen(address, port);
        port_ = server_->serverPort();
      },
      Qt::BlockingQueuedConnection);
  return listening;
}

// Connections are dropped on their own thread first, then the event loop is told to end and waited
// for. When the thread is not running it does nothing, so repeated calls and the destructor need
// no check.
void LocalService::stop() {
  if (!thread_->isRunning()) return;
  QMetaObject::invokeMethod(server_, [s = server_] { s->abortAll(); }, Qt::BlockingQueuedConnection);
  thread_->quit();
  thread_->wait();
}

quint16 LocalService::port() const { return port_; }

// Names the loopback address even if start() was given another one.
QString LocalService::baseUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(port_); }

// Replies queue up per operation and are used in the order they were added, ahead of any
// configured bad reply.
void LocalService::scriptNext(Operation op, Reply reply) {
  std::lock_guard lock(state_->mutex);
  state_->scripts[op].append(std::move(reply));
}

void LocalService::clearScripts() {
  std::lock_guard lock(state_->mutex);
  state_->scripts.clear();
}

// Jobs already created follow the new number too, since each status query reads the current value.
void LocalService::setJobFinishAfter(int statusQueries) {
  std::lock_guard lock(state_->mutex);
  state_->options.jobFinishAfter = statusQueries;
}

void LocalService::setJobOutcomes(QList<JobOutcome> outcomes) {
  std::lock_guard lock(state_->mutex);
  state_->options.jobOutcomes = std::move(outcomes);
  // The new list starts from its first entry with the next job. Task numbers go on, so ids given
  // out earlier stay unique.
  state_->jobsCreated = 0;
}

// Negative values become 0. Existing slow jobs use the new delay from their next request on.
void LocalService::setSlowMs(int ms) {
  std::lock_guard lock(state_->mutex);
  state_->options.slowMs = qMax(0, ms);
}

// Replaces the earlier list of operations. Answers already trickling keep their pace, because the
// interval is fixed when their timer starts.
void LocalService::setTrickle(QList<Operation> operations, int intervalMs) {
  std::lock_guard lock(state_->mutex);
  state_->options.trickled = std::move(operations);
  state_->options.trickleIntervalMs = qMax(1, intervalMs);
}

void LocalService::setSealReplies(bool sealed) {
  std::lock_guard lock(state_->mutex);
  state_->options.sealReplies = sealed;
}

// 0 or less removes the cap. A flood already running keeps the one it started with.
void LocalService::setFloodCapBytes(qint64 bytes) {
  std::lock_guard lock(state_->mutex);
  state_->options.floodCapBytes = qMax<qint64>(0, bytes);
}

void LocalService::setChatBlockIntervalMs(int ms) {
  std::lock_guard lock(state_->mutex);
  state_->options.chatBlockIntervalMs = ms;
}

// Can be read while a flood is running; the counter is atomic, so the lock is not taken.
qint64 LocalService::floodedBytes() const { return state_->flooded; }

// Returns a copy, so the caller can go through it while new requests arrive.
QList<RecordedRequest> LocalService::requests() const {
  std::lock_guard lock(state_->mutex);
  return state_->requests;
}

QList<RecordedRequest> LocalService::requests(Operation op) const {
  std::lock_guard lock(state_->mutex);
  QList<RecordedRequest> out;
  for (const RecordedRequest& r : state_->requests)
    if (r.operation == op) out.append(r);
  return out;
}

// Gives the id of the n-th accepted job, counted from 1, even before it exists. Refused jobs are
// not counted.
QString LocalService::taskId(int n) const { return state_->taskId(n); }

// Forgets only the recorded requests; jobs, scripts and cached pictures stay.
void LocalService::clearRequests() {
  std::lock_guard lock(state_->mutex);
  state_->requests.clear();
}

}  // namespace localservice
