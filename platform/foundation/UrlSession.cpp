#include "platform/foundation/UrlSession.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QTemporaryFile>
#include <QThread>

#include <mutex>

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

class UrlSession::Task : public UrlTask {
 public:
  Task(UrlSession::Worker* worker, QUrl url, ChunkHandler onChunk, DataCompletion dataDone,
       StreamCompletion streamDone, StatusHandler onStatus)
      : worker_(worker),
        workerGuard_(worker),
        url_(std::move(url)),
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
  static std::optional<UrlError> classify(const networkmodule::Ending& ending, bool cancelled);

  UrlSession::Worker* worker_;
  QPointer<QObject> workerGuard_;
  QUrl url_;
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
  if (onChunk_) {
    events.received = [self](std::optional<int> statusCode, const QByteArray& chunk) {
      self->reportStatus(statusCode);
      if (!chunk.isEmpty() && self->onChunk_) self->onChunk_(chunk);
    };
  }
  events.finished = [self](const networkmodule::Ending& ending) {
    UrlResult result;
    result.hasResponse = ending.statusCode.has_value();
    result.error = classify(ending, self->cancelled_);
    if (result.hasResponse) result.statusCode = *ending.statusCode;
    if (result.hasResponse) self->reportStatus(ending.statusCode);
    if (self->onChunk_) {
      if (!ending.rest.isEmpty()) self->onChunk_(ending.rest);
    } else {
      result.data = ending.rest;
    }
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
  auto task = std::make_shared<Task>(worker_, effectiveUrl(request.url), std::move(onChunk), std::move(dataDone),
                                     std::move(streamDone), std::move(onStatus));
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

std::shared_ptr<UrlTask> UrlSession::downloadTask(UrlRequest request, DownloadCompletion completion) {
  // Session thread only, from the first piece to the completion.
  struct Sink {
    QFile file;
    bool failed = false;
    bool open() {
      if (file.isOpen() || failed) return !failed;
      QTemporaryFile temp(Folders::caches() + QStringLiteral("/Download-XXXXXX.tmp"));
      temp.setAutoRemove(false);
      if (!temp.open()) {
        failed = true;
        return false;
      }
      file.setFileName(temp.fileName());
      temp.close();
      failed = !file.open(QIODevice::WriteOnly | QIODevice::Truncate);
      return !failed;
    }
    void write(const QByteArray& piece) {
      if (open() && file.write(piece) != piece.size()) failed = true;
    }
    void discard() {
      if (file.isOpen()) file.close();
      if (!file.fileName().isEmpty()) file.remove();
    }
  };
  auto sink = std::make_shared<Sink>();
  return streamTask(
      std::move(request), [sink](const QByteArray& piece) { sink->write(piece); },
      [sink, completion = std::move(completion)](int status, const std::optional<UrlError>& error) {
        if (error) {
          sink->discard();
          completion(nullptr, status, error);
          return;
        }
        if (!sink->open() || !sink->file.flush()) sink->failed = true;
        if (sink->failed) {
          sink->discard();
          completion(nullptr, status,
                     UrlError{UrlError::CannotWriteToFile, QStringLiteral("The file could not be written.")});
          return;
        }
        sink->file.close();
        completion(std::make_shared<DownloadedFile>(sink->file.fileName()), status, std::nullopt);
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
