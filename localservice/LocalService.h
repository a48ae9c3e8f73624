#pragma once
// A stand-in of the remote service on loopback, speaking its whole contract: the
// configuration, log and crash servers, job creation and status, the template catalogue,
// the tool list, the streamed chat answer and plain picture downloads. Requests are
// opened with the server's private key, answers sealed for the application's public key.
// It runs on a thread of its own, so a test's main thread may wait while it answers.
//
// For tests every operation can be scripted (the reply of its next calls) and every
// request is recorded with its opened body.

#include <QByteArray>
#include <QHostAddress>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class QThread;

namespace localservice {

enum class Operation {
  Configuration,  // server 0
  LogUpload,      // server 1
  CrashUpload,    // server 2
  TaskCreate,
  TaskInfo,
  ArtTemplates,
  VorlixTools,
  Chat,
  Picture,  // plain GET of a result, cover or template picture
  Video,    // plain GET of a tool's demonstration video
  Unknown,
};
QString operationName(Operation op);
// The operation a request path belongs to (the host does not matter).
Operation operationForPath(const QString& path);

// How the service answers one call.
struct Reply {
  enum class Kind {
    Standard,  // the service's own answer for the operation
    Json,      // the given object (a chat block for the chat stream)
    Raw,       // the given bytes as they are (garbage, HTML, half an envelope...)
    CutOff,    // the head and part of the body, then the connection closes: a transport
               // failure. (A connection closed before any answer would be sent again by
               // the client's HTTP stack, so the service always starts an answer.)
  };
  Kind kind = Kind::Standard;
  int status = 0;  // 0: the operation's own status (200 for the standard answers)
  QJsonObject json;
  QByteArray rawBody;
  std::optional<bool> sealed;  // unset: the service's setting
  int delayMs = 0;             // wait before answering
  // Chat stream only:
  QStringList chatPieces;  // the answer's pieces, one block each (empty: the demo answer)
  bool cutStream = false;  // stop after the first half of the pieces and close the connection
  int chunkSize = 0;       // re-cut the stream text into pieces of this many bytes

  static Reply standard() { return {}; }
  static Reply object(QJsonObject body, int status = 0);
  static Reply code(int code);  // {"code": code}
  static Reply raw(QByteArray bytes, int status = 200);
  static Reply empty(int status = 200) { return raw({}, status); }
  static Reply cutOff();

  Reply& withStatus(int s);
  Reply& plain();
  Reply& sealedReply();
  Reply& delayed(int ms);
  Reply& cut();
  Reply& withPieces(QStringList pieces);
  Reply& inChunksOf(int bytes);
};

struct RecordedRequest {
  Operation operation = Operation::Unknown;
  QByteArray method;
  QString path;
  QString query;
  QList<QPair<QByteArray, QByteArray>> headers;
  QByteArray body;           // as received
  bool wasEnvelope = false;  // the body was {"k", "d"}
  bool opened = false;       // ... and it opened with the server's private key
  QString openedBody;        // the opened text, or the body's text when it was not an envelope

  QByteArray header(const QByteArray& name) const;
  QJsonObject json() const;  // openedBody as an object ({} when it is not one)
};

// How a job ends, per job: the n-th job created takes the n-th outcome of the list set,
// the last one repeating. Every outcome that reaches the status queries first answers
// "running" as often as jobFinishAfter says.
enum class JobOutcome {
  Done,             // "task_status" 1 and the picture's address
  Failed,           // "task_status" 2, no "file_url"
  NoUrl,            // "task_status" 1, no "file_url"
  BadUrl,           // "task_status" 1 and a "file_url" that is not an http(s) address
  Never,            // "task_status" 0 for ever
  Slow,             // as Done, but every status answer and the picture come after slowMs
  PictureMissing,   // as Done, but the picture answers 404
  PictureNotImage,  // as Done, but the picture answers 200 with an HTML page
  SwapLimit,        // the creation answers {"code": 7001}
  Refused,          // the creation answers HTTP 500
};
// The names of the command line: "done", "failed", "no-url", "bad-url", "never", "slow",
// "picture-missing", "picture-not-image", "swap-limit", "refused".
QString jobOutcomeName(JobOutcome outcome);
std::optional<JobOutcome> jobOutcomeFromName(const QString& name);
// "a,b,c" read as outcomes; none (and `error` naming the first unknown name) otherwise.
std::optional<QList<JobOutcome>> parseJobOutcomes(const QString& text, QString* error = nullptr);

struct Options {
  QString serverPrivateKeyPem;  // empty: the half built with the application (withBuiltInKeys)
  QString appPublicKeyPem;      // empty: the half built with the application (withBuiltInKeys)
  bool sealReplies = true;
  int jobFinishAfter = 2;      // status queries answered "running" before the picture is ready
  QList<JobOutcome> jobOutcomes;  // empty: every job is Done
  int slowMs = 2000;              // the wait of a Slow job's answers
  // Every answer to these operations, head and body, goes out one byte per
  // trickleIntervalMs: alive, but never done in any useful time.
  QList<Operation> trickled;
  int trickleIntervalMs = 1000;
  int chatBlockIntervalMs = 40;
  int appBuildNumber = 1;      // the build the A/B record of the configuration is meant for
  bool logRequests = false;    // one line per request on the console
};

// `options` with the halves built with the application's keys where it has none: the
// development pairs, or the halves the build was given beside keys of its own. A build
// given keys without them has none to fill in.
Options withBuiltInKeys(Options options);
// What the service lacks to open requests and seal replies with the build's keys: empty
// when `options` holds both halves, else a message naming what to pass.
QString missingKeys(const Options& options);

class LocalService {
 public:
  explicit LocalService(Options options = {});
  ~LocalService();
  LocalService(const LocalService&) = delete;
  LocalService& operator=(const LocalService&) = delete;

  // Listens on `address`:`port` (0: any free port). False when it cannot listen.
  bool start(quint16 port = 0, const QHostAddress& address = QHostAddress(QHostAddress::LocalHost));
  void stop();
  quint16 port() const;
  QString baseUrl() const;  // "http://127.0.0.1:PORT"

  // Queues the reply of the next call of `op`; queued replies are used in order, then
  // the standard answer again.
  void scriptNext(Operation op, Reply reply);
  void clearScripts();
  void setJobFinishAfter(int statusQueries);
  // The outcomes of the jobs created from now on: the next job takes the first, and so on,
  // the last one repeating (empty: every job is Done).
  void setJobOutcomes(QList<JobOutcome> outcomes);
  void setSlowMs(int ms);
  // The operations whose answers trickle from now on (none: every answer at once).
  void setTrickle(QList<Operation> operations, int intervalMs = 1000);
  void setSealReplies(bool sealed);
  void setChatBlockIntervalMs(int ms);

  QList<RecordedRequest> requests() const;
  QList<RecordedRequest> requests(Operation op) const;
  void clearRequests();

  // The task id the n-th job created by this service gets (n from 1). Ids carry a mark of
  // the service's run, so that no id comes back after a restart: a client caches a result
  // picture by its address, which holds the id.
  QString taskId(int n) const;

  class Server;

 private:
  struct State;
  std::shared_ptr<State> state_;
  QThread* thread_;
  Server* server_;
  quint16 port_ = 0;
};

}  // namespace localservice
