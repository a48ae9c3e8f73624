#pragma once
// The event log and the crash file, with their uploads.
//
// Every event becomes one JSON record appended to "logFile.txt" in the caches folder on
// the "logQueue" serial queue; crash records go to "crashFile.txt" on "crashQueue". An
// upload sends the whole file, behind the device header, to the log (1) or crash (2)
// server, and the file is deleted only when the server answers {"code": 1}.
//
// A record the file cannot take (a full disk) stays in memory and goes with the next
// append; the file is never left with a torn record.
//
// An upload blocks its queue until the reply has been handled on the main queue (so
// records logged meanwhile land in the file that follows it). Never wait on either
// queue from the main thread.

#include <QByteArray>
#include <QString>
#include <QVariantMap>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>

class HttpResponse;
class QJsonObject;
class QObject;

class QNLog {
 public:
  // The process-wide instance over the caches folder; created on first use, never
  // released. At quit it writes what is still queued (see shutdown()).
  static QNLog& shared();

  // The most the log file holds while uploads are not confirmed. Past it the oldest records
  // go first, and one record at the file's head counts them ({"key1": "log", "key2":
  // "dropped", "content": {"count": n}}), so the next upload says what is missing. The
  // crash file has no bound.
  static constexpr qint64 kLogFileLimit = 256 * 1024;

  explicit QNLog(QString cacheDir, qint64 logFileLimit = kLogFileLimit);
  ~QNLog();  // shutdown()
  QNLog(const QNLog&) = delete;
  QNLog& operator=(const QNLog&) = delete;

  static constexpr const char* logSeparator = "--*--";
  static constexpr const char* deviceSeparator = "--&--";

  const QString& cacheDir() const { return cacheDir_; }
  QString logFileURL() const;
  QString crashFileURL() const;

  // Builds the record (with the common parameters of this moment) on the calling thread
  // and queues its append. Any thread; returns at once.
  void log(const QString& key1, const QString& key2, const QVariantMap& content = {});
  // Queues the append of a crash record, then an upload of the crash file.
  void writeCrash(const QString& text);
  // Queue an upload of the crash / log file. A request made while another upload of the
  // same file is still waiting to start is folded into that one.
  void uploadCrash();
  void uploadLog();

  // Appends every record still waiting for its queue, now, on the calling thread. An
  // upload still waiting for its reply is given up (its file is kept), so the reply
  // cannot delete records written here. Meant for quit; safe from the main thread.
  void flush();
  // flush(), then stops both queues; records logged afterwards are appended at once on
  // the calling thread and uploads are dropped. One of the quit's final writes for
  // shared(); any thread.
  void shutdown();

  // Crash capture: makes this instance's crash file the one the crash handlers write
  // into, and keeps a copy of the common parameters ready for them (refreshed at every
  // event logged through this instance).
  void armCrashCapture();
  // Async-signal-safe: appends one crash record with `text` (UTF-8, `len` bytes) to the
  // armed crash file, synchronously. Nothing happens when no instance is armed.
  static void writeCrashFromHandler(const char* text, std::size_t len);

  // Tests: replace the enveloped POST, and the bound of the wait for a reply. An upload
  // binds its reply to no context: the queue waiting for it keeps what the reply needs.
  using Poster = std::function<void(const QString& url, const QString& params, const QObject* context,
                                    std::function<void(const HttpResponse&)> callback)>;
  void setPosterForTesting(Poster poster);
  void setReplyTimeoutForTesting(std::chrono::milliseconds timeout);

  // The reply that confirms receipt: a JSON object whose "code" is the number 1.
  static bool confirmsReceipt(const QString& content);
  // Record JSON never carries a record or device separator: the "*" or "&" in the middle
  // of such a sequence inside a string is written as a \u escape (same decoded text).
  static QByteArray escapeSeparators(const QByteArray& json);

  // Tests elsewhere: how many log uploads were asked for.
  int uploadRequestCount() const { return uploadRequests_.load(); }

 private:
  struct Channel;
  void append(Channel& ch, const QJsonObject& record);
  void queueUpload(Channel& ch);
  void runUpload(Channel& ch);

  QString cacheDir_;
  std::unique_ptr<Channel> log_;
  std::unique_ptr<Channel> crash_;
  Poster poster_;
  std::chrono::milliseconds replyTimeout_;
  std::atomic<int> uploadRequests_{0};
  // Lets an upload held back until the launch's first picture know the log is still here.
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};
