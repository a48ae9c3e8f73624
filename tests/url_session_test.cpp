// The URL session: streamed pieces in order, time-outs, cancellation, statuses that are
// replies rather than errors, bodies bounded by their kind, and plain HTTP read however
// the bytes are cut.
#include <gtest/gtest.h>

#include <QImage>
#include <QJsonDocument>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <future>
#include <mutex>

#include "envelope/Envelope.h"
#include "platform/foundation/NetworkModule.h"
#include "support/ServiceHarness.h"

namespace {

using localservice::Operation;
using localservice::Reply;
using platform::UrlError;

// Filled by the session's callbacks and read by the test. While a stream runs, access goes through
// the mutex. Once done() has returned true, the tests read the fields directly, because the
// completion callback wrote them under the same lock before done() took it.
struct StreamLog {
  std::mutex mutex;
  // One entry for each call of the piece callback, so a test can count deliveries as well as
  // compare the joined bytes.
  QList<QByteArray> chunks;
  // A count rather than a flag, so that a second completion shows up as 2.
  int completions = 0;
  // -1 is no HTTP status, so it cannot be mistaken for one that a completion reported.
  int status = -1;
  std::optional<UrlError> error;
  bool done() {
    std::lock_guard lock(mutex);
    return completions > 0;
  }
};

// Posts one sealed question and returns at once, with the log still empty. Both callbacks hold the
// log by shared pointer, so it stays alive for a late callback even after the test has returned.
// Pass task only when the test needs to cancel.
std::shared_ptr<StreamLog> startStream(const QString& url, int timeoutMs = 30000,
                                       std::shared_ptr<platform::UrlTask>* task = nullptr) {
  auto log = std::make_shared<StreamLog>();
  platform::UrlRequest request;
  request.url = QUrl(url);
  request.method = "POST";
  // The key must keep this exact spelling, since the first stream test looks up the same name in
  // what the service opened.
  request.body = encryptEnvelope(R"({"queststion":"How old?"})");
  request.setHeader("Accept", "application/json");
  request.timeoutMs = timeoutMs;
  auto t = platform::UrlSession::shared().streamTask(
      request,
      [log](const QByteArray& chunk) {
        std::lock_guard lock(log->mutex);
        log->chunks << chunk;
      },
      [log](int status, const std::optional<UrlError>& error) {
        std::lock_guard lock(log->mutex);
        ++log->completions;
        log->status = status;
        log->error = error;
      });
  // Without an out parameter the local handle is dropped on return, and the tests that do so still
  // expect their stream to run to its completion.
  if (task) *task = t;
  return log;
}

TEST(UrlSessionStream, PiecesArriveInOrderThenOneCompletion) {
  ServiceHarness h;
  ASSERT_TRUE(h.started);
  h.service.setChatBlockIntervalMs(150);  // paced, so the pieces cannot all come in one read
  // Plain blocks, so the bytes can be compared exactly below; sealed ones would have to be opened
  // first.
  h.service.scriptNext(Operation::Chat, Reply::standard().withPieces({"one ", "two ", "three"}).plain());
  auto log = startStream(h.url("/i4/aichat_question_stream/x"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return log->done(); }, 15000));
  // Leaves time for a second completion to arrive, which the count on the next line would then
  // reveal.
  QTest::qWait(50);
  EXPECT_EQ(log->completions, 1);
  EXPECT_FALSE(log->error.has_value());
  EXPECT_EQ(log->status, 200);
  // Handed on as they arrive, not all at the end; a loaded machine may still merge two.
  EXPECT_GE(log->chunks.size(), 2);
  // Each piece travels as one JSON object followed by a blank line. The newlines stand in ordinary
  // literals because a raw string would keep the backslashes as text.
  EXPECT_EQ(log->chunks.join(), QByteArray(R"({"code":1,"data":"one "})" "\n\n"
                                           R"({"code":1,"data":"two "})" "\n\n"
                                           R"({"code":1,"data":"three"})" "\n\n"));
  // The question went out sealed and the service opened it.
  EXPECT_EQ(h.service.requests(Operation::Chat).first().json().value("queststion").toString(), "How old?");
}

// With nothing scripted, the service gives its usual sealed answer. Each block must be an envelope
// of its own that opens without the others, and the opened data fields together form the answer.
TEST(UrlSessionStream, SealedBlocksOpenOneByOne) {
  ServiceHarness h;
  ASSERT_TRUE(h.started);
  auto log = startStream(h.url("/i4/aichat_question_stream/x"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return log->done(); }, 15000));
  const QByteArray text = log->chunks.join();
  ASSERT_TRUE(text.endsWith("}\n\n"));
  // Dropping the last two newlines and splitting at single ones leaves an empty entry between
  // neighbours: "A\n\nB\n\n" becomes "A", "", "B". The loop skips those empty entries.
  const QList<QByteArray> blocks = text.chopped(2).split('\n');
  QString answer;
  int sealedBlocks = 0;
  for (const QByteArray& b : blocks) {
    if (b.isEmpty()) continue;
    // Adds 1 for a sealed block and 0 for a plain one. It looks at the bytes as received, so a
    // reply sent in the clear cannot pass the count below.
    sealedBlocks += isEnvelope(QString::fromUtf8(b));
    const QString block = decryptEnvelope(QString::fromUtf8(b));
    answer += QJsonDocument::fromJson(block.toUtf8()).object().value("data").toString();
  }
  EXPECT_GE(sealedBlocks, 3);
  EXPECT_TRUE(answer.contains("How old?"));
}

TEST(UrlSessionStream, ACutStreamEndsWithAnErrorAfterThePiecesSoFar) {
  ServiceHarness h;
  ASSERT_TRUE(h.started);
  // Of these four pieces the cut lets two through, so "a" and "b" must be handed on and "c" and
  // "d" must not.
  h.service.scriptNext(Operation::Chat, Reply::standard().withPieces({"a", "b", "c", "d"}).plain().cut());
  auto log = startStream(h.url("/i4/aichat_question_stream/x"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return log->done(); }, 15000));
  EXPECT_EQ(log->chunks.join(), QByteArray(R"({"code":1,"data":"a"})" "\n\n"
                                           R"({"code":1,"data":"b"})" "\n\n"));
  // The pieces already delivered are not taken back; the completion alone tells the receiver that
  // the answer is incomplete.
  ASSERT_TRUE(log->error.has_value());
  EXPECT_EQ(log->error->code, UrlError::NetworkConnectionLost);
}

// The error is kept for failures of the transport. A 500 that arrives whole completes normally,
// with its body going through the piece callback like that of a 200.
TEST(UrlSessionStream, AnErrorStatusStillHandsTheBodyOnWithoutError) {
  ServiceHarness h;
  ASSERT_TRUE(h.started);
  h.service.scriptNext(Operation::Chat, Reply::raw(R"({"code":500})", 500));
  auto log = startStream(h.url("/i4/aichat_question_stream/x"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return log->done(); }, 15000));
  EXPECT_EQ(log->status, 500);
  EXPECT_FALSE(log->error.has_value());
  EXPECT_EQ(log->chunks.join(), QByteArray(R"({"code":500})"));
}

TEST(UrlSessionStream, SilenceLongerThanTheTimeOutIsATimeOut) {
  ServiceHarness h;
  ASSERT_TRUE(h.started);
  // The reply is held for 3000 ms against a limit of 300 ms, a gap wide enough that a slow machine
  // does not blur which comes first. The 15 second wait only bounds the test itself.
  h.service.scriptNext(Operation::Chat, Reply::standard().delayed(3000));
  auto log = startStream(h.url("/i4/aichat_question_stream/x"), 300);
  ASSERT_TRUE(QTest::qWaitFor([&] { return log->done(); }, 15000));
  ASSERT_TRUE(log->error.has_value());
  EXPECT_EQ(log->error->code, UrlError::TimedOut);
  EXPECT_TRUE(log->chunks.isEmpty());
}

TEST(UrlSessionStream, CancelEndsOnceWithTheCancellationError) {
  ServiceHarness h;
  ASSERT_TRUE(h.started);
  // Spaces the blocks out so that the stream is still running when the first piece is seen and the
  // cancel lands in the middle.
  h.service.setChatBlockIntervalMs(200);
  std::shared_ptr<platform::UrlTask> task;
  auto log = startStream(h.url("/i4/aichat_question_stream/x"), 30000, &task);
  ASSERT_TRUE(QTest::qWaitFor([&] {
    // The stream is still adding pieces at this point, so the list must be read under the lock.
    std::lock_guard lock(log->mutex);
    return !log->chunks.isEmpty();
  }, 15000));
  task->cancel();
  // The repeated cancel must have no effect of its own: the count below still has to be 1 after
  // both calls.
  task->cancel();
  ASSERT_TRUE(QTest::qWaitFor([&] { return log->done(); }, 15000));
  QTest::qWait(50);
  EXPECT_EQ(log->completions, 1);
  ASSERT_TRUE(log->error.has_value());
  EXPECT_EQ(log->error->code, UrlError::Cancelled);
}

TEST(UrlSessionData, StatusIsAReplyAndTransportFailuresAreErrors) {
  ServiceHarness h;
  ASSERT_TRUE(h.started);
  platform::UrlRequest get;
  // This request object is reused for all three parts. The short time-out is set only before the
  // last, so the first two run with the default.
  get.url = QUrl(h.url("/no/such/thing"));
  const platform::UrlResult notFound = fetchAndWait(get);
  EXPECT_TRUE(notFound.hasResponse);
  EXPECT_EQ(notFound.statusCode, 404);
  EXPECT_FALSE(notFound.error.has_value());
  EXPECT_FALSE(notFound.data.isEmpty());

  // There is no scheme or host to connect to, so the result has an error and no response. The test
  // leaves open which error code it is.
  get.url = QUrl(QStringLiteral("not a url"));
  const platform::UrlResult bad = fetchAndWait(get);
  EXPECT_FALSE(bad.hasResponse);
  ASSERT_TRUE(bad.error.has_value());

  h.service.scriptNext(Operation::Picture, Reply::standard().delayed(3000));
  get.url = QUrl(h.url("/pictures/cover/101.jpg"));
  get.timeoutMs = 300;
  const platform::UrlResult slow = fetchAndWait(get);
  ASSERT_TRUE(slow.error.has_value());
  EXPECT_EQ(slow.error->code, UrlError::TimedOut);
  // 0 means that no status line was read before the time ran out.
  EXPECT_EQ(slow.statusCode, 0);
}

// A body of its kind's limit arrives whole; one byte more fails, and nothing of it is
// handed over, whether the length was declared ahead or the body came in chunks.
TEST(UrlSessionLimits, ABodyOfItsLimitArrivesWholeAndOneByteMoreFails) {
  ServiceHarness h;
  ASSERT_TRUE(h.started);
  // The requests below never set a body kind, so this also pins down that the default kind is
  // bounded by the JSON limit.
  const qint64 limit = platform::bodyLimit(platform::BodyKind::JsonReply);
  for (const bool declared : {true, false}) {
    for (const qint64 size : {limit, limit + 1}) {
      SCOPED_TRACE(QStringLiteral("%1, %2 bytes").arg(declared ? "declared" : "chunked").arg(size).toStdString());
      Reply reply = Reply::raw(QByteArray(size, 'x'));
      // The service streams chat answers in chunks, without a length; others it declares.
      if (!declared) reply.inChunksOf(64 << 10);
      // The scripted operation has to match the path chosen below, or the request would get
      // another reply than the one prepared for it.
      h.service.scriptNext(declared ? Operation::ArtTemplates : Operation::Chat, reply);
      platform::UrlRequest request;
      request.url = QUrl(h.url(declared ? "/i4/lensora/art_templates/x" : "/i4/aichat_question_stream/x"));
      const platform::UrlResult result = fetchAndWait(request, 30000);
      if (size == limit) {
        EXPECT_FALSE(result.error.has_value());
        EXPECT_EQ(result.data.size(), limit);
      } else {
        ASSERT_TRUE(result.error.has_value());
        EXPECT_EQ(result.error->code, UrlError::DataLengthExceedsMaximum);
        EXPECT_TRUE(result.data.isEmpty());
      }
    }
  }
}

TEST(UrlSessionLimits, ADeclaredLengthPastTheLimitFailsBeforeAnyOfTheBodyIsHandedOn) {
  ServiceHarness h;
  ASSERT_TRUE(h.started);
  // 256 << 20 is 268,435,456 bytes, a quarter of the length that the reply declares.
  h.service.setFloodCapBytes(qint64(256) << 20);
  // The address stays the same for each kind, so the limit applied must come from the request's
  // bodyKind and not from the path.
  for (const auto kind : {platform::BodyKind::Picture, platform::BodyKind::Clip, platform::BodyKind::JsonReply}) {
    SCOPED_TRACE(int(kind));
    h.service.scriptNext(Operation::Picture, Reply::hugeBlock());  // Content-Length: 1 GiB
    platform::UrlRequest request;
    request.url = QUrl(h.url("/pictures/cover/101.jpg"));
    request.bodyKind = kind;
    std::mutex mutex;
    qint64 handed = 0;
    std::optional<UrlError> error;
    bool done = false;
    // A stream is used because it shows pieces as they are handed on; a data task's empty result
    // could not tell whether some bytes had been passed along before the failure.
    platform::UrlSession::shared().streamTask(
        request,
        [&](const QByteArray& piece) {
          std::lock_guard lock(mutex);
          handed += piece.size();
        },
        [&](int, const std::optional<UrlError>& e) {
          std::lock_guard lock(mutex);
          error = e;
          done = true;
        });
    ASSERT_TRUE(QTest::qWaitFor([&] { std::lock_guard lock(mutex); return done; }, 30000));
    std::lock_guard lock(mutex);
    EXPECT_EQ(handed, 0);
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->code, UrlError::DataLengthExceedsMaximum);
  }
}

// Answers every connection with the same bytes, `step` bytes at a time on a timer, then
// closes; keeps the head of the last request.
class RawServer : public QTcpServer {
 public:
  // No port is given, so the system picks a free one and the tests ask for it with serverPort().
  RawServer() { listen(QHostAddress::LocalHost); }
  QByteArray reply;
  int step = 0;  // 0: all at once
  // Bytes are only ever appended, across connections too. A test that inspects it must clear it
  // before each request, or the blank line of an earlier head would count as the end of the new
  // one.
  QByteArray lastRequest;
  int open = 0;      // connections now
  int mostOpen = 0;  // at once so far

 protected:
  // Sockets, timers and counters all live on the server's thread and are driven by its event loop,
  // so they need no lock. The server answers only while that loop runs.
  void incomingConnection(qintptr descriptor) override {
    auto* socket = new QTcpSocket(this);
    socket->setSocketDescriptor(descriptor);
    mostOpen = std::max(mostOpen, ++open);
    connect(socket, &QTcpSocket::disconnected, socket, [this, socket] {
      --open;
      // The socket is still emitting its signal here, so it must not be deleted directly. Its
      // timer is a child and goes with it.
      socket->deleteLater();
    });
    connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
      lastRequest += socket->readAll();
      // The head may come in several reads, so the answer waits for the blank line that ends it.
      // The property keeps a later read, such as a body arriving after its head, from starting a
      // second timer on the same socket.
      if (!lastRequest.contains("\r\n\r\n") || socket->property("answering").toBool()) return;
      socket->setProperty("answering", true);
      // Shared so that the offset lives on between timer ticks, after this handler has returned.
      auto at = std::make_shared<qsizetype>(0);
      auto timer = new QTimer(socket);
      connect(timer, &QTimer::timeout, socket, [this, socket, at, timer] {
        const qsizetype n = step > 0 ? step : reply.size();
        // mid() stops at the end of the reply: with 16 bytes in steps of 3, the sixth write
        // carries the one byte left. The offset is then 18, past the end, which stops the timer.
        socket->write(reply.mid(*at, n));
        *at += n;
        if (*at >= reply.size()) {
          timer->stop();
          // Qt closes only after the pending bytes are written, so the last piece is not lost. For
          // the reply framed "until the close", this is what ends the body.
          socket->disconnectFromHost();
        }
      });
      timer->start(1);
    });
  }
};

// Plain HTTP is read by the session's own client: each way of framing a body gives the
// same outcome wherever the network cuts the bytes.
TEST(UrlSessionPlainHttp, EachFramingGivesTheSameOutcomeWhereverTheBytesAreCut) {
  // Failures after the head keep the status already read, so a cut body still expects 200. In the
  // chunked case, "5;x=1" counts 5 bytes for "hello" and "6" counts " world", so the extension and
  // the trailer must leave no trace in the body.
  const struct {
    const char* name;
    QByteArray reply;
    int status;            // 0: none expected
    QByteArray body;       // when it succeeds
    std::optional<int> error;
  } cases[] = {
      {"by length", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello", 200, "hello", std::nullopt},
      {"in chunks with an extension and a trailer",
       "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5;x=1\r\nhello\r\n6\r\n world\r\n0\r\n"
       "X-Trailer: 1\r\n\r\n",
       200, "hello world", std::nullopt},
      {"until the close", "HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\nhello world", 200, "hello world",
       std::nullopt},
      {"after an interim answer", "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 201 Created\r\nContent-Length: 2\r\n\r\nok",
       201, "ok", std::nullopt},
      {"lines ended by LF alone", "HTTP/1.1 404 Not Found\nContent-Length: 3\n\nnop", 404, "nop", std::nullopt},
      {"no body", "HTTP/1.1 204 No Content\r\n\r\n", 204, "", std::nullopt},
      {"a body cut short", "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nhel", 200, "",
       UrlError::NetworkConnectionLost},
      {"chunks without their end", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n", 200, "",
       UrlError::NetworkConnectionLost},
      {"a chunk size that is no number", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\nhello\r\n",
       200, "", UrlError::Unknown},
      {"a reply that is not HTTP", "<html>hello</html>", 0, "", UrlError::Unknown},
  };
  RawServer server;
  ASSERT_TRUE(server.isListening());
  for (const auto& c : cases) {
    // 0 sends the reply in one write, 1 can part every CR from its LF and every digit of a length,
    // and 3 shifts the cuts across the boundaries.
    for (const int step : {0, 1, 3}) {
      SCOPED_TRACE(QStringLiteral("%1, in pieces of %2").arg(c.name).arg(step).toStdString());
      server.reply = c.reply;
      server.step = step;
      server.lastRequest.clear();
      platform::UrlRequest request;
      // arg() replaces only the lowest-numbered marker, %1. The "%20" in the query is left alone
      // and reaches the request as an encoded space, so the value is "1 2".
      request.url = QUrl(QStringLiteral("http://127.0.0.1:%1/a/b?q=1%202").arg(server.serverPort()));
      request.method = "POST";
      request.body = "data";
      const platform::UrlResult result = fetchAndWait(request);
      EXPECT_EQ(result.statusCode, c.status);
      if (c.error) {
        ASSERT_TRUE(result.error);
        EXPECT_EQ(result.error->code, *c.error);
      } else {
        // The streamed message is evaluated only when the expectation fails, that is, when there
        // is an error to describe.
        EXPECT_FALSE(result.error) << result.error->localizedDescription.toStdString();
        EXPECT_EQ(result.data, c.body);
      }
      // The path and query go out still percent-encoded, as they stand in the URL.
      EXPECT_TRUE(server.lastRequest.startsWith("POST /a/b?q=1%202 HTTP/1.1\r\n"));
      EXPECT_TRUE(server.lastRequest.contains(
          QStringLiteral("\r\nHost: 127.0.0.1:%1\r\n").arg(server.serverPort()).toLatin1()));
      // The 4 is the size of "data". Checking the very end of the request also shows that nothing
      // follows the body.
      EXPECT_TRUE(server.lastRequest.endsWith("\r\nContent-Length: 4\r\nConnection: close\r\n\r\ndata"));
    }
  }
}

// Like Qt's client, plain HTTP opens at most six connections to one host: the others wait
// and are served in turn, and one cancelled while it waits ends at once.
TEST(UrlSessionPlainHttp, SixConnectionsToAHostAtOnceTheRestWaitTheirTurn) {
  RawServer server;
  ASSERT_TRUE(server.isListening());
  server.reply = "HTTP/1.1 200 OK\r\nContent-Length: 40\r\n\r\n" + QByteArray(40, 'x');
  // The reply is 79 bytes, 39 of head and 40 of body, sent one byte per tick of at least 1 ms. The
  // first connections are therefore still busy when the cancel comes after about 50 ms.
  server.step = 1;  // each reply takes a while
  struct Outcome {
    std::mutex mutex;
    int done = 0;
    int ok = 0;
    int cancelled = 0;
  };
  auto out = std::make_shared<Outcome>();
  std::vector<std::shared_ptr<platform::UrlTask>> tasks;
  for (int i = 0; i < 10; ++i) {
    platform::UrlRequest request;
    request.url = QUrl(QStringLiteral("http://127.0.0.1:%1/n/%2").arg(server.serverPort()).arg(i));
    tasks.push_back(platform::UrlSession::shared().dataTask(request, [out](const platform::UrlResult& r) {
      std::lock_guard lock(out->mutex);
      ++out->done;
      if (!r.error && r.data.size() == 40) ++out->ok;
      if (r.error && r.error->code == UrlError::Cancelled) ++out->cancelled;
    }));
  }
  QTest::qWait(50);
  // With six of the ten being served, four wait, and this is the last of them. It has to end with
  // the cancellation error although it never got a connection.
  tasks.back()->cancel();  // still waiting for a connection
  EXPECT_TRUE(QTest::qWaitFor([&] { std::lock_guard lock(out->mutex); return out->cancelled == 1; }, 2000));
  ASSERT_TRUE(QTest::qWaitFor([&] { std::lock_guard lock(out->mutex); return out->done == 10; }, 30000));
  EXPECT_EQ(out->ok, 9);
  // Exactly six: more would break the limit, and fewer would mean that free places were left
  // unused.
  EXPECT_EQ(server.mostOpen, 6);
}

TEST(UrlSessionModule, WithoutTheNetworkModuleEveryRequestFailsSayingWhy) {
  // A guard object, so the path is set back on every way out, including an ASSERT that returns
  // early. It is declared outside the block below, so the session is gone before the path changes
  // again.
  struct MissingModule {
    MissingModule() { platform::networkmodule::setModulePathForTesting(QStringLiteral("/nonexistent/pellora_network_gone.so")); }
    ~MissingModule() { platform::networkmodule::setModulePathForTesting(QString()); }
  } missing;
  {
    platform::UrlSession session;  // its own thread: the shared one may have loaded the module
    platform::UrlRequest request;
    request.url = QUrl(QStringLiteral("http://127.0.0.1:9/pictures/cover/101.jpg"));
    // Promises carry the results over from the session's thread. Setting one twice throws, so each
    // completion may run only once.
    std::promise<platform::UrlResult> data;
    session.dataTask(request, [&data](const platform::UrlResult& r) { data.set_value(r); });
    std::promise<std::optional<UrlError>> stream;
    int pieces = 0;
    session.streamTask(
        request, [&pieces](const QByteArray&) { ++pieces; },
        [&stream](int, const std::optional<UrlError>& error) { stream.set_value(error); });

    auto dataDone = data.get_future();
    auto streamDone = stream.get_future();
    // These waits block the thread without running an event loop, so the completions must come
    // without its help. Checking for ready first keeps get() from hanging if one never comes.
    ASSERT_EQ(dataDone.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    ASSERT_EQ(streamDone.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    const platform::UrlResult result = dataDone.get();
    EXPECT_FALSE(result.hasResponse);
    // Both kinds of task must fail with the same code and a message naming the module file. A
    // future gives its value only once, so the data result was stored above.
    for (const std::optional<UrlError>& error : {result.error, streamDone.get()}) {
      ASSERT_TRUE(error.has_value());
      EXPECT_EQ(error->code, UrlError::Unknown);
      EXPECT_TRUE(error->localizedDescription.contains(QStringLiteral("network is unavailable")))
          << error->localizedDescription.toStdString();
      EXPECT_TRUE(error->localizedDescription.contains(QStringLiteral("pellora_network_gone.so")))
          << error->localizedDescription.toStdString();
    }
    EXPECT_EQ(pieces, 0);
  }
}

}  // namespace
