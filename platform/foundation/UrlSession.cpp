#include "platform/foundation/UrlSession.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QTemporaryFile>
#include <QThread>

#include <mutex>

#include "platform/foundation/DurableFile.h"
#include "platform/foundation/Folders.h"
#include "platform/foundation/NetworkModule.h"

namespace platform {

void UrlRequest::setHeader(const QByteArray& name, const QByteArray& value) {
  for (auto& h : headers) {
    if (h.first.compare(name, Qt::CaseInsensitive) == 0) {
      h.second = value;
      return;
    }
  }
  headers.append({name, value});
}

// Lives on the network thread; owns the transport and so the requests in flight.
struct UrlSession::Worker : QObject {
  std::unique_ptr<networkmodule::Transport> transport_;

  // The transport, made when first needed (loading the network module); null, with
  // `error` saying why, when the module cannot be loaded.
  networkmodule::Transport* transport(QString* error) {
    if (!transport_) {
      if (const networkmodule::Module* module = networkmodule::load(error)) transport_ = module->makeTransport();
    }
    return transport_.get();
  }
  // What is still running ends as aborted.
  void abortAll() { transport_.reset(); }
};

qint64 bodyLimit(BodyKind kind) {
  switch (kind) {
    case BodyKind::JsonReply:
      // A reply of 1 MiB of JSON text, sealed: its Base64 comes in lines of 64 letters with
      // each break written as an escaped CR LF, 68 bytes for every 48; the sealed key and
      // the frame around it take a few hundred more.
      return (qint64(1) << 20) * 68 / 48 + 8192;
    case BodyKind::Picture:
      // The largest picture the service makes or shows is of a phone screen's size, which
      // even as uncompressed RGB (1290 x 2796) is under 11 MB; encoded it is far less. A
      // screen of covers loads six at once, each held in memory until it is whole.
      return qint64(16) << 20;
    case BodyKind::Clip:
      // Demonstration clips are a few seconds long: some MB. Written to a file as it comes,
      // not held in memory.
      return qint64(32) << 20;
    case BodyKind::ChatAnswer:
      // Far more than any answer a person reads on a phone.
      return qint64(1) << 20;
  }
  return 0;
}

class UrlSession::Task : public UrlTask {
 public:
  Task(UrlSession::Worker* worker, QUrl url, qint64 limit, ChunkHandler onChunk, DataCompletion dataDone,
       StreamCompletion streamDone, StatusHandler onStatus)
      : worker_(worker),
        workerGuard_(worker),
        url_(std::move(url)),
        limit_(limit),
        onChunk_(std::move(onChunk)),
        dataDone_(std::move(dataDone)),
        streamDone_(std::move(streamDone)),
        onStatus_(std::move(onStatus)) {}

  void cancel() override {
    cancelled_ = true;
    auto self = weak_.lock();
    QObject* worker = workerGuard_.data();
    if (!worker || !self) return;  // the session is gone; nothing runs any more
    QMetaObject::invokeMethod(
        worker,
        [self] {
          if (self->exchange_) self->exchange_->abort();
        },
        Qt::QueuedConnection);
  }
  QUrl url() const override { return url_; }

  // Session thread only.
  void run(const UrlRequest& request);

  std::weak_ptr<Task> weak_;

 private:
  void finish(UrlResult result);
  void reportStatus(std::optional<int> statusCode);
  // Takes one piece of the body: handed on, or kept for a data task's completion, unless it
  // takes the body past its limit.
  void take(const QByteArray& piece);
  // The body is past its limit: nothing more of it is kept or handed on, and the exchange
  // ends. The abort waits for the transport's current event to return.
  void overflow();
  QByteArray takeBody();
  static std::optional<UrlError> classify(const networkmodule::Ending& ending, bool cancelled);

  UrlSession::Worker* worker_;
  QPointer<QObject> workerGuard_;
  QUrl url_;
  const qint64 limit_;
  qint64 received_ = 0;  // body bytes so far
  // A data task's body so far, in the pieces it came in: joined once it is whole, so that
  // growing it never holds an old and a new copy of most of it.
  QList<QByteArray> body_;
  bool overflowed_ = false;
  ChunkHandler onChunk_;
  DataCompletion dataDone_;
  StreamCompletion streamDone_;
  StatusHandler onStatus_;
  std::atomic<bool> cancelled_{false};
  bool finished_ = false;
  std::unique_ptr<networkmodule::Exchange> exchange_;
};

namespace {
UrlError makeError(int code, const char* text) { return UrlError{code, QString::fromUtf8(text)}; }
}  // namespace

std::optional<UrlError> UrlSession::Task::classify(const networkmodule::Ending& ending, bool cancelled) {
  using networkmodule::Failure;
  switch (ending.failure) {
    case Failure::None:
      return std::nullopt;
    case Failure::RestatesStatus:
      // With a status, the reply is the answer, not a failure.
      if (ending.statusCode) return std::nullopt;
      break;
    case Failure::Aborted:
      // Our own transfer time-out aborts the reply the same way a cancel does.
      return cancelled ? makeError(UrlError::Cancelled, "cancelled")
                       : makeError(UrlError::TimedOut, "The request timed out.");
    case Failure::TimedOut:
      return makeError(UrlError::TimedOut, "The request timed out.");
    case Failure::ConnectionRefused:
      return makeError(UrlError::CannotConnectToHost, "Could not connect to the server.");
    case Failure::HostNotFound:
      return makeError(UrlError::CannotFindHost, "A server with the specified hostname could not be found.");
    case Failure::ConnectionClosed:
      return makeError(UrlError::NetworkConnectionLost, "The network connection was lost.");
    case Failure::Offline:
      return makeError(UrlError::NotConnectedToInternet, "The Internet connection appears to be offline.");
    case Failure::Insecure:
      return makeError(UrlError::SecureConnectionFailed,
                       "An SSL error has occurred and a secure connection to the server cannot be made.");
    case Failure::UnknownProtocol:
      return makeError(UrlError::UnsupportedUrl, "unsupported URL");
    case Failure::Other:
      break;
  }
  return UrlError{UrlError::Unknown, ending.errorText};
}

void UrlSession::Task::finish(UrlResult result) {
  if (finished_) return;
  finished_ = true;
  if (dataDone_) {
    auto done = std::move(dataDone_);
    done(result);
  } else if (streamDone_) {
    auto done = std::move(streamDone_);
    done(result.statusCode, result.error);
  }
  onChunk_ = nullptr;
  onStatus_ = nullptr;
}

void UrlSession::Task::take(const QByteArray& piece) {
  if (overflowed_ || piece.isEmpty()) return;
  received_ += piece.size();
  if (received_ > limit_) {
    overflow();
    return;
  }
  if (onChunk_)
    onChunk_(piece);
  else
    body_.append(piece);
}

QByteArray UrlSession::Task::takeBody() {
  QByteArray whole;
  if (body_.size() == 1) {
    whole = body_.first();
  } else {
    whole.reserve(received_);
    for (const QByteArray& piece : std::as_const(body_)) whole.append(piece);
  }
  body_.clear();
  return whole;
}

void UrlSession::Task::overflow() {
  if (overflowed_) return;
  overflowed_ = true;
  body_.clear();
  QMetaObject::invokeMethod(
      worker_,
      [self = weak_.lock()] {
        if (self->exchange_) self->exchange_->abort();
      },
      Qt::QueuedConnection);
}

void UrlSession::Task::reportStatus(std::optional<int> statusCode) {
  if (!onStatus_ || !statusCode) return;
  auto report = std::move(onStatus_);
  onStatus_ = nullptr;
  report(*statusCode);
}

void UrlSession::Task::run(const UrlRequest& request) {
  if (cancelled_) {
    finish(UrlResult{false, 0, {}, makeError(UrlError::Cancelled, "cancelled")});
    return;
  }
  if (!url_.isValid() || url_.scheme().isEmpty()) {
    finish(UrlResult{false, 0, {}, makeError(UrlError::BadUrl, "bad URL")});
    return;
  }
  QString unavailable;
  networkmodule::Transport* transport = worker_->transport(&unavailable);
  if (!transport) {
    finish(UrlResult{false, 0, {}, UrlError{UrlError::Unknown, unavailable}});
    return;
  }
  auto self = weak_.lock();
  networkmodule::ExchangeEvents events;
  // Every body is read as it arrives, a data task's too, so that its size is known while it
  // comes and not only once it is all in memory.
  events.head = [self](int, std::optional<qint64> contentLength) {
    if (contentLength && *contentLength > self->limit_) self->overflow();
  };
  events.received = [self](std::optional<int> statusCode, const QByteArray& chunk) {
    if (!self->overflowed_) self->reportStatus(statusCode);
    self->take(chunk);
  };
  events.finished = [self](const networkmodule::Ending& ending) {
    UrlResult result;
    result.hasResponse = ending.statusCode.has_value();
    result.error = classify(ending, self->cancelled_);
    if (result.hasResponse) result.statusCode = *ending.statusCode;
    if (result.hasResponse && !self->overflowed_) self->reportStatus(ending.statusCode);
    self->take(ending.rest);
    // Past its limit a body fails however the exchange ended, and nothing of it is kept.
    if (self->overflowed_)
      result.error = makeError(UrlError::DataLengthExceedsMaximum, "resource exceeds maximum size");
    else if (!self->onChunk_)
      result.data = self->takeBody();
    self->finish(std::move(result));
  };
  exchange_ = transport->start(
      networkmodule::Request{url_, request.method, request.headers, request.body, request.timeoutMs},
      std::move(events));
}

UrlSession::UrlSession() : thread_(new QThread), worker_(new Worker) {
  thread_->setObjectName(QStringLiteral("UrlSession"));
  worker_->moveToThread(thread_);
  thread_->start();
}

UrlSession::~UrlSession() {
  stop();
  delete worker_;
  delete thread_;
}

void UrlSession::stop() {
  if (!thread_->isRunning()) return;
  // What is still running ends (as cancelled) on the network thread, then the thread stops.
  QMetaObject::invokeMethod(worker_, [w = worker_] { w->abortAll(); }, Qt::BlockingQueuedConnection);
  thread_->quit();
  thread_->wait();
}

UrlSession& UrlSession::shared() {
  // Kept for the whole process; its thread is stopped when the application object goes,
  // before the globals it may touch are destroyed.
  static UrlSession* session = [] {
    auto* s = new UrlSession;
    qAddPostRoutine([] { UrlSession::shared().stop(); });
    // No download of this process can have started before its session: older ones were
    // left by a process that ended mid-transfer. Cleared on the network thread, ahead of
    // the first request.
    QMetaObject::invokeMethod(
        s->worker_, [before = QDateTime::currentDateTimeUtc()] { removeLeftoverDownloads(before); },
        Qt::QueuedConnection);
    return s;
  }();
  return *session;
}

QThread* UrlSession::thread() const { return thread_; }

std::shared_ptr<UrlTask> UrlSession::dataTask(UrlRequest request, DataCompletion completion) {
  return start(std::move(request), nullptr, std::move(completion), nullptr, nullptr);
}

std::shared_ptr<UrlTask> UrlSession::streamTask(UrlRequest request, ChunkHandler onChunk, StreamCompletion completion,
                                                StatusHandler onStatus) {
  if (!onChunk) onChunk = [](const QByteArray&) {};
  return start(std::move(request), std::move(onChunk), nullptr, std::move(completion), std::move(onStatus));
}

std::shared_ptr<UrlTask> UrlSession::start(UrlRequest request, ChunkHandler onChunk, DataCompletion dataDone,
                                           StreamCompletion streamDone, StatusHandler onStatus) {
  auto task = std::make_shared<Task>(worker_, effectiveUrl(request.url), bodyLimit(request.bodyKind),
                                     std::move(onChunk), std::move(dataDone), std::move(streamDone),
                                     std::move(onStatus));
  task->weak_ = task;
  QMetaObject::invokeMethod(
      worker_, [task, request = std::move(request)] { task->run(request); }, Qt::QueuedConnection);
  return task;
}

DownloadedFile::~DownloadedFile() {
  if (!moved_ && !path_.isEmpty()) QFile::remove(path_);
}

qint64 DownloadedFile::size() const { return moved_ ? 0 : QFileInfo(path_).size(); }

bool DownloadedFile::moveTo(const QString& destination, QString* error) {
  if (moved_) {
    if (error) *error = QStringLiteral("the file has been moved already");
    return false;
  }
  QFile file(path_);
  if (!file.rename(destination)) {
    if (error) *error = file.errorString();
    return false;
  }
  moved_ = true;
  return true;
}

namespace {
const QString kDownloadPrefix = QStringLiteral("Download-");
const QString kDownloadSuffix = QStringLiteral(".tmp");
}  // namespace

int UrlSession::removeLeftoverDownloads(const QDateTime& before) {
  int removed = 0;
  const QDir folder(Folders::caches());
  const QFileInfoList files =
      folder.entryInfoList({kDownloadPrefix + QLatin1Char('*') + kDownloadSuffix}, QDir::Files | QDir::Hidden);
  for (const QFileInfo& file : files)
    if (file.lastModified() < before && QFile::remove(file.absoluteFilePath())) ++removed;
  return removed;
}

std::shared_ptr<UrlTask> UrlSession::downloadTask(UrlRequest request, DownloadCompletion completion) {
  // Session thread only, from the first piece to the completion. Written through the
  // durable writer, so a write or a close that fails (a full disk, a quota) fails the
  // download and takes its file away at once.
  struct Sink {
    DurableFile::Stream file;
    QString path;
    bool failed = false;
    QString why;
    bool open() {
      if (file.isOpen() || failed) return !failed;
      // The name is made here (unique in the folder); the stream writes and checks it.
      QTemporaryFile temp(Folders::caches() + QLatin1Char('/') + kDownloadPrefix + QStringLiteral("XXXXXX") +
                          kDownloadSuffix);
      temp.setAutoRemove(false);
      if (!temp.open()) {
        failed = true;
        why = temp.errorString();
        return false;
      }
      path = temp.fileName();
      temp.close();
      failed = !file.open(path, &why);
      return !failed;
    }
    void write(const QByteArray& piece) {
      if (open() && !file.write(piece, &why)) failed = true;
    }
  };
  auto sink = std::make_shared<Sink>();
  return streamTask(
      std::move(request), [sink](const QByteArray& piece) { sink->write(piece); },
      [sink, completion = std::move(completion)](int status, const std::optional<UrlError>& error) {
        if (error) {
          sink->file.discard();
          completion(nullptr, status, error);
          return;
        }
        if (!sink->open() || !sink->file.finish(&sink->why)) sink->failed = true;
        if (sink->failed) {
          sink->file.discard();
          completion(nullptr, status,
                     UrlError{UrlError::CannotWriteToFile, QStringLiteral("The file could not be written: ") + sink->why});
          return;
        }
        completion(std::make_shared<DownloadedFile>(sink->path), status, std::nullopt);
      });
}

namespace {
struct ServiceAddresses {
  std::mutex mutex;
  QString domain;  // lower case
  QUrl probe;
};
ServiceAddresses& serviceAddresses() {
  static ServiceAddresses addresses;
  return addresses;
}
}  // namespace

void UrlSession::setServiceAddresses(const QString& domain, const QUrl& probe) {
  ServiceAddresses& a = serviceAddresses();
  std::lock_guard lock(a.mutex);
  a.domain = domain.toLower();
  a.probe = probe;
}

QUrl UrlSession::effectiveUrl(const QUrl& url) {
  const QString base = qEnvironmentVariable("PELLORA_SERVICE_URL");
  if (base.isEmpty()) return url;
  QString domain;
  QUrl probe;
  {
    ServiceAddresses& a = serviceAddresses();
    std::lock_guard lock(a.mutex);
    domain = a.domain;
    probe = a.probe;
  }
  const QString host = url.host().toLower();
  const bool underDomain = !domain.isEmpty() && (host == domain || host.endsWith(QLatin1Char('.') + domain));
  const auto bare = [](const QUrl& u) { return u.adjusted(QUrl::StripTrailingSlash | QUrl::NormalizePathSegments); };
  const bool isProbe = probe.isValid() && bare(url) == bare(probe);
  if (!underDomain && !isProbe) return url;
  QUrl target(base);
  QString path = target.path();
  while (path.endsWith(QLatin1Char('/'))) path.chop(1);
  target.setPath(path + url.path(QUrl::FullyEncoded), QUrl::TolerantMode);
  target.setQuery(url.query(QUrl::FullyEncoded), QUrl::TolerantMode);
  return target;
}

}  // namespace platform
