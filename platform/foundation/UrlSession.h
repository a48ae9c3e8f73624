#pragma once
// The URL-loading session: data tasks (whole reply at once), streamed tasks (pieces as
// they come off the network) and download tasks (the body into a file) over HTTP, with a
// time-out per request. An HTTP status, any
// status, is a reply and not a transport error. Completions run on the session's own
// network thread; callers hop to the main queue themselves.
//
// Local runs: when the environment variable PELLORA_SERVICE_URL is set (for example
// "http://127.0.0.1:8765"), every request to a host under the service domain, and to the
// probe address, goes to that base instead, with its path and query kept. The application
// names its service domain and probe address at start (setServiceAddresses).

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class QThread;

namespace platform {

// A transport failure, with the platform's codes and texts.
struct UrlError {
  enum Code {
    Unknown = -1,
    Cancelled = -999,
    BadUrl = -1000,
    TimedOut = -1001,
    UnsupportedUrl = -1002,
    CannotFindHost = -1003,
    CannotConnectToHost = -1004,
    NetworkConnectionLost = -1005,
    NotConnectedToInternet = -1009,
    BadServerResponse = -1011,  // a reply the application cannot use (a non-2xx stream)
    DataLengthExceedsMaximum = -1103,  // a body larger than its kind may be (bodyLimit)
    SecureConnectionFailed = -1200,
    CannotCreateFile = -3000,
    CannotWriteToFile = -3003,
  };
  int code = Unknown;
  QString localizedDescription;
};

// What a reply's body is. Each kind may be so large and no larger (bodyLimit): a body that
// declares more fails before it is read, one that grows past it is cancelled as it arrives,
// and either ends with DataLengthExceedsMaximum, nothing of it kept.
enum class BodyKind {
  JsonReply,   // a service reply: a JSON text, mostly sealed
  Picture,     // a cover, template or result picture
  Clip,        // a demonstration video
  ChatAnswer,  // the whole of a streamed chat answer
};
qint64 bodyLimit(BodyKind kind);

struct UrlRequest {
  QUrl url;
  QByteArray method = "GET";
  QList<QPair<QByteArray, QByteArray>> headers;
  QByteArray body;
  int timeoutMs = 60000;  // longest wait for the next byte, as the platform counts it
  BodyKind bodyKind = BodyKind::JsonReply;

  void setHeader(const QByteArray& name, const QByteArray& value);
};

struct UrlResult {
  bool hasResponse = false;  // an HTTP reply (any status) arrived
  int statusCode = 0;
  QByteArray data;
  std::optional<UrlError> error;
};

// A running task; cancelling ends it with the Cancelled error (once, if not yet ended).
class UrlTask {
 public:
  virtual ~UrlTask() = default;
  virtual void cancel() = 0;
  virtual QUrl url() const = 0;  // the address the request really went to
};

// The body of a download task: a temporary file in the caches folder. The file is deleted
// when the last handle goes, unless it has been moved away first; one a process left behind
// (killed while downloading) is deleted by the next process's session.
class DownloadedFile {
 public:
  explicit DownloadedFile(QString path) : path_(std::move(path)) {}
  ~DownloadedFile();
  DownloadedFile(const DownloadedFile&) = delete;
  DownloadedFile& operator=(const DownloadedFile&) = delete;

  QString path() const { return path_; }
  qint64 size() const;
  // Renames the file to `destination`, which must not exist yet. False, with the reason in
  // `error`, when it cannot; the file is then still the handle's.
  bool moveTo(const QString& destination, QString* error = nullptr);
  bool isMoved() const { return moved_; }

 private:
  QString path_;
  bool moved_ = false;
};

class UrlSession {
 public:
  using DataCompletion = std::function<void(const UrlResult&)>;
  using ChunkHandler = std::function<void(const QByteArray&)>;
  // The reply's HTTP status, once per task, before its first piece.
  using StatusHandler = std::function<void(int statusCode)>;
  // Streamed completion: the reply's status (0 without a reply) and the error, if any.
  using StreamCompletion = std::function<void(int statusCode, const std::optional<UrlError>&)>;
  // Download completion: the body's file (none on a transport error), the status (0 without
  // a reply) and the error, if any.
  using DownloadCompletion = std::function<void(std::shared_ptr<DownloadedFile> file, int statusCode,
                                                const std::optional<UrlError>& error)>;

  UrlSession();  // starts its own network thread
  ~UrlSession();  // cancels what is running, then stops the thread
  UrlSession(const UrlSession&) = delete;
  UrlSession& operator=(const UrlSession&) = delete;

  // The process-wide session.
  static UrlSession& shared();

  // Sends `request`; `completion` runs exactly once on the session's thread.
  std::shared_ptr<UrlTask> dataTask(UrlRequest request, DataCompletion completion);
  // Sends `request`; `onStatus` runs once when a reply's head has arrived (not at all
  // without a reply), `onChunk` for every piece of the reply body as it arrives, then
  // `completion` exactly once, all on the session's thread and in that order.
  std::shared_ptr<UrlTask> streamTask(UrlRequest request, ChunkHandler onChunk, StreamCompletion completion,
                                      StatusHandler onStatus = nullptr);
  // Sends `request` and streams the reply's body, whatever its status, into a temporary file
  // of the caches folder; `completion` runs exactly once on the session's thread. A body cut
  // off by a transport failure (or by its limit, or a cancel) gives no file, and its
  // temporary file is gone by then.
  std::shared_ptr<UrlTask> downloadTask(UrlRequest request, DownloadCompletion completion);

  // Deletes the download files in the caches folder last written before `before`: those of
  // a process that ended before it could. Returns how many went. Any thread.
  static int removeLeftoverDownloads(const QDateTime& before);

  // The service domain and the probe address the local-run redirect applies to; until
  // they are given, no request is redirected. Any thread.
  static void setServiceAddresses(const QString& domain, const QUrl& probe);
  // The address a request for `url` goes to (the local-run redirect applied).
  static QUrl effectiveUrl(const QUrl& url);

  QThread* thread() const;

 private:
  struct Worker;
  class Task;
  std::shared_ptr<UrlTask> start(UrlRequest request, ChunkHandler onChunk, DataCompletion dataDone,
                                 StreamCompletion streamDone, StatusHandler onStatus);
  // Cancels what is running and stops the network thread; once.
  void stop();
  QThread* thread_;
  Worker* worker_;
};

}  // namespace platform
