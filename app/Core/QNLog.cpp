#include "Core/QNLog.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <limits>
#include <mutex>

#include "Core/DeviceIdentity.h"
#include "Core/UtilsHttp.h"
#include "platform/foundation/CrashCapture.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/DurableFile.h"
#include "platform/foundation/Folders.h"
#include "platform/foundation/LaunchPaint.h"
#include "platform/foundation/Termination.h"

namespace {

// The request itself gives up after 60 s; a reply that has still not reached us a while
// later is not coming, and the file is kept for the next upload.
constexpr std::chrono::milliseconds kReplyTimeout{90'000};

// One upload waiting for its reply. Shared with the reply callback, which may outlive
// the upload (a reply after the time-out) or the QNLog itself.
struct PendingReply {
  std::mutex mutex;
  std::condition_variable cv;
  bool replied = false;
  bool confirmed = false;
  bool abandoned = false;  // given up at quit: the reply must not delete the file any more
};

QByteArray compactJson(const QJsonObject& object) {
  QByteArray json = QJsonDocument(object).toJson(QJsonDocument::Compact);
  if (json.isEmpty()) json = "{}";
  return QNLog::escapeSeparators(json);
}

// A record that stands for `count` records given up to keep the file within its bound.
// It is sent with the file like any other, so the log server knows what is missing.
QByteArray droppedRecord(qint64 count) {
  const QJsonObject record{{"key1", "log"},
                           {"key2", "dropped"},
                           {"content", QJsonObject{{"count", count}}},
                           {"runtime", QJsonObject::fromVariantMap(commonParams())}};
  return compactJson(record) + QNLog::logSeparator;
}

// How many records a piece of the file stands for: a dropped-record its own count.
qint64 recordsIn(const QByteArray& record) {
  if (!record.contains("\"dropped\"")) return 1;
  const QJsonObject o = QJsonDocument::fromJson(record.chopped(qsizetype(std::strlen(QNLog::logSeparator)))).object();
  if (o.value("key1") != QLatin1String("log") || o.value("key2") != QLatin1String("dropped")) return 1;
  return qMax<qint64>(1, qint64(o.value("content").toObject().value("count").toDouble()));
}

// The file's records, each with its separator; a torn tail is a record of its own.
QByteArrayList splitRecords(const QByteArray& text) {
  QByteArrayList records;
  const qsizetype separator = qsizetype(std::strlen(QNLog::logSeparator));
  qsizetype from = 0;
  while (from < text.size()) {
    const qsizetype at = text.indexOf(QNLog::logSeparator, from);
    const qsizetype end = at < 0 ? text.size() : at + separator;
    records.append(text.mid(from, end - from));
    from = end;
  }
  return records;
}

}  // namespace

// One file with its queue: records waiting to be appended and the upload in flight.
struct QNLog::Channel {
  Channel(QString filePath, const char* label, int serverIndex, qint64 limitBytes)
      : path(std::move(filePath)), server(serverIndex), limit(limitBytes), queue(QString::fromLatin1(label)) {}

  // Appends every waiting record, in the order they were logged. Records the file could
  // not take (a full disk) stay in memory and go with the next append.
  void drain() {
    std::lock_guard fileLock(fileMutex);
    {
      std::lock_guard lock(pendingMutex);
      // Serialised here, on the file's queue, not on the thread that logged.
      for (const QJsonObject& record : pending) hold(compactJson(record) + QNLog::logSeparator);
      pending.clear();
    }
    if (unwritten.isEmpty() || !writeUnwritten()) return;
    unwritten.clear();
    unwrittenBytes = 0;
  }

  // Keeps a record for the file; past the bound the oldest held ones go, counted.
  void hold(QByteArray record) {
    unwrittenBytes += record.size();
    unwritten.append(std::move(record));
    while (limit > 0 && unwrittenBytes > limit && unwritten.size() > 1) {
      unwrittenBytes -= unwritten.first().size();
      dropped += recordsIn(unwritten.takeFirst());
    }
  }

  bool writeUnwritten() {
    const QByteArray bytes = unwritten.join();
    const qint64 size = QFileInfo(path).size();
    if (limit == 0 || (size + bytes.size() <= limit && dropped == 0))
      return platform::DurableFile::append(path, bytes);
    // Over the bound: the oldest records make room, down to a part of it so that the file
    // is not rewritten at every append, and one record at its head says how many went.
    QByteArray text;
    if (size > 0) {
      QFile file(path);
      if (!file.open(QIODevice::ReadOnly)) return platform::DurableFile::append(path, bytes);
      text = file.readAll();
    }
    const QByteArrayList records = splitRecords(text) + unwritten;
    qint64 total = text.size() + bytes.size();
    const qint64 room = limit * 3 / 4 - droppedRecord(std::numeric_limits<qint32>::max()).size();
    qint64 gone = dropped;
    qsizetype first = 0;
    for (; first < records.size() - 1 && total > room; ++first) {
      total -= records[first].size();
      gone += recordsIn(records[first]);
    }
    QByteArray out = gone > 0 ? droppedRecord(gone) : QByteArray();
    for (qsizetype i = first; i < records.size(); ++i) out += records[i];
    if (!platform::DurableFile::replace(path, out)) return false;
    dropped = 0;
    return true;
  }

  const QString path;
  const int server;
  const qint64 limit;  // the most the file holds, in bytes (0: no bound)
  std::mutex pendingMutex;
  std::deque<QJsonObject> pending;  // records waiting for their append
  bool direct = false;             // after shutdown: append on the calling thread
  std::mutex fileMutex;            // every read, append and delete of the file
  QByteArrayList unwritten;        // under fileMutex: serialised records the file has not taken
  qint64 unwrittenBytes = 0;       // under fileMutex
  qint64 dropped = 0;              // under fileMutex: records given up and not yet counted in the file
  std::atomic<bool> uploadQueued{false};
  std::mutex replyMutex;
  std::shared_ptr<PendingReply> inFlight;
  bool stopping = false;  // under replyMutex
  platform::SerialQueue queue;  // last: its thread must stop before the rest goes away
};

// ---- crash records written from a signal handler ---------------------------------------
//
// Everything the handler needs is prepared beforehand in static storage: the crash file's
// path and a snapshot of the common parameters. The handler only opens, formats into a
// static buffer and writes. The file is opened in the handler rather than kept open,
// because a confirmed upload deletes it and a kept descriptor would then write into a
// file that no longer has a name.
namespace {
namespace crashsink {

struct Snapshot {
  char members[8192];  // the members of the common parameters, without braces
  std::size_t length = 0;
  bool hasDate = false;  // "date" and "time" are written fresh by the handler
  bool hasTime = false;
  long utcOffsetSeconds = 0;
};

char g_path[4096];
std::atomic<bool> g_pathSet{false};
std::atomic<const QNLog*> g_armed{nullptr};
std::mutex g_snapshotMutex;  // between writers only; the handler never locks
Snapshot g_snapshots[2];
std::atomic<int> g_active{-1};
std::atomic<bool> g_writing{false};
char g_out[128 * 1024];

void updateSnapshot(QVariantMap runtime) {
  if (g_writing.load()) return;  // a crash is being written: leave its snapshot alone
  Snapshot next;
  next.hasDate = runtime.remove(QStringLiteral("date")) > 0;
  next.hasTime = runtime.remove(QStringLiteral("time")) > 0;
  next.utcOffsetSeconds = QDateTime::currentDateTime().offsetFromUtc();
  QByteArray json = compactJson(QJsonObject::fromVariantMap(runtime));
  json = json.mid(1, json.size() - 2);
  if (static_cast<std::size_t>(json.size()) > sizeof next.members) json.clear();
  std::memcpy(next.members, json.constData(), json.size());
  next.length = json.size();
  std::lock_guard lock(g_snapshotMutex);
  const int slot = g_active.load() == 0 ? 1 : 0;
  g_snapshots[slot] = next;
  g_active.store(slot);
}

// Appends into g_out without ever running past its end.
struct Out {
  std::size_t length = 0;
  bool put(const char* s, std::size_t n) {
    if (length + n > sizeof g_out) return false;
    std::memcpy(g_out + length, s, n);
    length += n;
    return true;
  }
  bool put(const char* s) { return put(s, std::strlen(s)); }
  bool putNumber(long long value, int minDigits = 1) {
    char digits[24];
    int n = 0;
    const bool negative = value < 0;
    unsigned long long v = negative ? 0ULL - static_cast<unsigned long long>(value) : value;
    do {
      digits[n++] = static_cast<char>('0' + v % 10);
      v /= 10;
    } while (v != 0 || n < minDigits);
    if (negative && !put("-", 1)) return false;
    while (n > 0)
      if (!put(&digits[--n], 1)) return false;
    return true;
  }
};

// JSON string body of `s`, with separators broken as in escapeSeparators().
bool putJsonString(Out& out, const char* s, std::size_t n, std::size_t reserve) {
  static const char hex[] = "0123456789abcdef";
  for (std::size_t i = 0; i < n; ++i) {
    if (out.length + 8 + reserve > sizeof g_out) return false;  // truncated, JSON still closes
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (c == '"') {
      out.put("\\\"");
    } else if (c == '\\') {
      out.put("\\\\");
    } else if (c == '\n') {
      out.put("\\n");
    } else if (c == '\r') {
      out.put("\\r");
    } else if (c == '\t') {
      out.put("\\t");
    } else if (c < 0x20) {
      const char e[] = {'\\', 'u', '0', '0', hex[c >> 4], hex[c & 15]};
      out.put(e, sizeof e);
    } else if ((c == '*' || c == '&') && i >= 2 && s[i - 1] == '-' && s[i - 2] == '-' &&
               i + 2 < n && s[i + 1] == '-' && s[i + 2] == '-') {
      out.put(c == '*' ? "\\u002a" : "\\u0026");
    } else {
      out.put(reinterpret_cast<const char*>(&c), 1);
    }
  }
  return true;
}

// Days since 1970-01-01 to a civil date (proleptic Gregorian).
void civilFromDays(long long z, long long& y, unsigned& m, unsigned& d) {
  z += 719468;
  const long long era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  y = static_cast<long long>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  m = mp < 10 ? mp + 3 : mp - 9;
  y += m <= 2;
}

}  // namespace crashsink
}  // namespace

void QNLog::writeCrashFromHandler(const char* text, std::size_t len) {
  using namespace crashsink;
  if (!g_pathSet.load() || g_writing.exchange(true)) return;
  const int slot = g_active.load();
  const Snapshot* snap = slot >= 0 ? &g_snapshots[slot] : nullptr;

  const long long ms = platform::CrashCapture::wallClockMs();
  const long long seconds = ms / 1000;

  // The runtime goes last but its room is kept, so a huge crash text is cut, not the JSON.
  const std::size_t reserve = (snap ? snap->length : 0) + 128;
  Out out;
  out.put("{\"crash\":\"");
  putJsonString(out, text, len, reserve);
  out.put("\",\"runtime\":{");
  bool first = true;
  if (snap && snap->hasDate) {
    const long long local = seconds + snap->utcOffsetSeconds;
    long long days = local / 86400, secs = local % 86400;
    if (secs < 0) secs += 86400, --days;
    long long y;
    unsigned mo, d;
    civilFromDays(days, y, mo, d);
    out.put("\"date\":\"");
    out.putNumber(y, 4), out.put("-"), out.putNumber(mo, 2), out.put("-"), out.putNumber(d, 2);
    out.put(" ");
    out.putNumber(secs / 3600, 2), out.put(":"), out.putNumber(secs / 60 % 60, 2), out.put(":");
    out.putNumber(secs % 60, 2);
    out.put("\"");
    first = false;
  }
  if (snap && snap->hasTime) {
    out.put(first ? "\"time\":" : ",\"time\":");
    out.putNumber(ms);
    first = false;
  }
  if (snap && snap->length > 0) {
    if (!first) out.put(",");
    out.put(snap->members, snap->length);
  }
  out.put("}}");
  out.put(logSeparator);

  platform::CrashCapture::appendToFile(g_path, g_out, out.length);
  g_writing.store(false);
}

// ---- QNLog ----------------------------------------------------------------------------

QNLog& QNLog::shared() {
  static QNLog* const instance = [] {
    auto* log = new QNLog(platform::Folders::caches());
    // Records still waiting in the queues are written before the process ends, and the
    // queue threads stop before the statics they use are destroyed.
    platform::Termination::addFinalWrite([log] { log->shutdown(); });
    return log;
  }();
  return *instance;
}

QNLog::QNLog(QString cacheDir, qint64 logFileLimit)
    : cacheDir_(std::move(cacheDir)),
      log_(std::make_unique<Channel>(QDir(cacheDir_).filePath("logFile.txt"), "logQueue", 1, logFileLimit)),
      crash_(std::make_unique<Channel>(QDir(cacheDir_).filePath("crashFile.txt"), "crashQueue", 2, 0)),
      poster_(&UtilsHttp::post),
      replyTimeout_(kReplyTimeout) {
  QDir().mkpath(cacheDir_);
}

QNLog::~QNLog() {
  shutdown();
  const QNLog* self = this;
  if (crashsink::g_armed.compare_exchange_strong(self, nullptr)) crashsink::g_pathSet.store(false);
}

QString QNLog::logFileURL() const { return log_->path; }
QString QNLog::crashFileURL() const { return crash_->path; }

void QNLog::log(const QString& key1, const QString& key2, const QVariantMap& content) {
  const QVariantMap runtime = commonParams();
  if (crashsink::g_armed.load() == this) crashsink::updateSnapshot(runtime);
  const QJsonObject record{{"key1", key1},
                           {"key2", key2},
                           {"content", QJsonObject::fromVariantMap(content)},
                           {"runtime", QJsonObject::fromVariantMap(runtime)}};
  append(*log_, record);
}

void QNLog::writeCrash(const QString& text) {
  const QJsonObject record{{"crash", text}, {"runtime", QJsonObject::fromVariantMap(commonParams())}};
  append(*crash_, record);
  uploadCrash();
}

void QNLog::append(Channel& ch, const QJsonObject& record) {
  bool direct;
  {
    std::lock_guard lock(ch.pendingMutex);
    ch.pending.push_back(record);
    direct = ch.direct;
  }
  if (direct)
    ch.drain();
  else
    ch.queue.async([&ch] { ch.drain(); });
}

void QNLog::uploadCrash() { queueUpload(*crash_); }

void QNLog::uploadLog() {
  ++uploadRequests_;
  queueUpload(*log_);
}

void QNLog::queueUpload(Channel& ch) {
  // One waiting upload sends everything written before it starts; a second would only
  // send the same file again.
  if (ch.uploadQueued.exchange(true)) return;
  auto start = [this, &ch] { ch.queue.async([this, &ch] { runUpload(ch); }); };
  // Nothing is sent before the launch's first picture: an upload seals its file and makes a
  // request, neither of which that picture waits for.
  if (platform::Dispatch::isMainThread() && platform::LaunchPaint::isHolding())
    platform::LaunchPaint::afterFirstPaint(nullptr, [alive = std::weak_ptr<void>(alive_), start] {
      if (!alive.expired()) start();
    });
  else
    start();
}

void QNLog::runUpload(Channel& ch) {
  ch.uploadQueued.store(false);
  // Requests folded into this upload may have come after records whose appends are still
  // queued behind it: write those first, so an upload always covers what was logged
  // before it was asked for.
  ch.drain();
  QByteArray bytes;
  {
    std::lock_guard lock(ch.fileMutex);
    QFile file(ch.path);
    if (file.open(QIODevice::ReadOnly)) bytes = file.readAll();
  }
  if (bytes.isEmpty()) return;

  // A torn append can leave bytes that are not UTF-8; they are sent replaced rather than
  // holding back every later upload.
  const QString fileText = QString::fromUtf8(bytes);
  const QJsonObject header{{"device", QJsonObject::fromVariantMap(headerParams())}};
  const QString text = QString::fromUtf8(compactJson(header)) + deviceSeparator + fileText;

  auto reply = std::make_shared<PendingReply>();
  {
    std::lock_guard lock(ch.replyMutex);
    if (ch.stopping) return;
    ch.inFlight = reply;
  }
  poster_(UtilsLogic::serverUrl(ch.server), text, nullptr, [reply](const HttpResponse& response) {
    const bool confirmed = confirmsReceipt(response.content);
    std::lock_guard lock(reply->mutex);
    reply->replied = true;
    reply->confirmed = confirmed;
    reply->cv.notify_all();
  });
  {
    std::unique_lock lock(reply->mutex);
    reply->cv.wait_for(lock, replyTimeout_, [&] { return reply->replied || reply->abandoned; });
  }
  {
    std::lock_guard fileLock(ch.fileMutex);
    std::lock_guard lock(reply->mutex);
    if (reply->replied && reply->confirmed && !reply->abandoned) QFile::remove(ch.path);
    reply->abandoned = true;  // a reply after the time-out changes nothing
  }
  std::lock_guard lock(ch.replyMutex);
  if (ch.inFlight == reply) ch.inFlight.reset();
}

void QNLog::flush() {
  for (Channel* ch : {log_.get(), crash_.get()}) {
    std::shared_ptr<PendingReply> reply;
    {
      std::lock_guard lock(ch->replyMutex);
      reply = ch->inFlight;
    }
    if (reply) {
      std::lock_guard lock(reply->mutex);
      reply->abandoned = true;
      reply->cv.notify_all();
    }
    ch->drain();
  }
}

void QNLog::shutdown() {
  for (Channel* ch : {log_.get(), crash_.get()}) {
    std::lock_guard lock(ch->replyMutex);
    ch->stopping = true;
  }
  flush();
  for (Channel* ch : {log_.get(), crash_.get()}) {
    {
      std::lock_guard lock(ch->pendingMutex);
      ch->direct = true;
    }
    ch->queue.shutdown();
    ch->drain();  // anything that slipped in between
  }
}

void QNLog::armCrashCapture() {
  const QByteArray path = QFile::encodeName(crash_->path);
  if (static_cast<std::size_t>(path.size()) >= sizeof crashsink::g_path) return;
  crashsink::g_pathSet.store(false);
  std::memcpy(crashsink::g_path, path.constData(), path.size() + 1);
  crashsink::g_pathSet.store(true);
  crashsink::g_armed.store(this);
  crashsink::updateSnapshot(commonParams());
}

void QNLog::setPosterForTesting(Poster poster) { poster_ = std::move(poster); }
void QNLog::setReplyTimeoutForTesting(std::chrono::milliseconds timeout) { replyTimeout_ = timeout; }

bool QNLog::confirmsReceipt(const QString& content) {
  if (content.isEmpty()) return false;
  const QJsonDocument doc = QJsonDocument::fromJson(content.toUtf8());
  if (!doc.isObject()) return false;
  const QJsonValue code = doc.object().value(QStringLiteral("code"));
  return code.isDouble() && code.toDouble() == 1.0;
}

QByteArray QNLog::escapeSeparators(const QByteArray& json) {
  const qsizetype n = json.size();
  QByteArray out;
  out.reserve(n);
  for (qsizetype i = 0; i < n; ++i) {
    const char c = json[i];
    if ((c == '*' || c == '&') && i >= 2 && json[i - 1] == '-' && json[i - 2] == '-' && i + 2 < n &&
        json[i + 1] == '-' && json[i + 2] == '-')
      out += c == '*' ? "\\u002a" : "\\u0026";
    else
      out += c;
  }
  return out;
}
