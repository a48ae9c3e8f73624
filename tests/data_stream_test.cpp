// The streamed chat request: what the handler hands on against the local service, and how
// pieces cut anywhere, even inside a character, still read as the same text.
#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>

#include "API/API+DataStream.h"
#include "Core/DebugLog.h"
#include "envelope/Envelope.h"
#include "localservice/DemoContent.h"
#include "platform/foundation/Dispatch.h"
#include "support/DrainEvents.h"
#include "support/ServiceHarness.h"

namespace {

using localservice::Operation;
using localservice::Reply;
using platform::UrlError;

// Everything a handler delivered, in order.
constexpr int kNoError = 0;

// Collects what both closures deliver. Tests compare the joined text, since where the network cuts
// the pieces isn't fixed. Completions are a list and not a flag, so a second completion breaks a
// comparison with a one-element list instead of passing unseen.
struct Recorder {
  QStringList pieces;
  QList<int> completions;  // the error's code, kNoError for none
  QString lastError;
  QStringList order;  // "piece" / "done"
  // Starts true and can only turn false: each callback ANDs in its own check, so one call off the
  // main thread is remembered to the end.
  bool onMainThread = true;

  // The closures capture this, so the recorder has to stay at its address while the handler may
  // still call them. Assigning a fresh Recorder over it clears the results without breaking that.
  void attach(DataStreamHandler& handler) {
    handler.onDataReceived = [this](const QString& text) {
      onMainThread = onMainThread && platform::Dispatch::isMainThread();
      pieces << text;
      order << "piece";
    };
    handler.onCompletion = [this](const std::optional<UrlError>& error) {
      onMainThread = onMainThread && platform::Dispatch::isMainThread();
      completions << (error ? error->code : kNoError);
      lastError = error ? error->localizedDescription : QString();
      order << "done";
    };
  }
  // True from the first completion on. A second one doesn't change it, which is why waitDone()
  // lingers before it returns.
  bool done() const { return !completions.isEmpty(); }
  QString text() const { return pieces.join(QString()); }
};

// The keys go out exactly as spelled here, "queststion" included; the request test compares them
// with the JSON the service received.
QMap<QString, QString> questionFields(const QString& question) {
  return {{"language", "en"}, {"question_type", "1"}, {"device_id", "DEVICE-1"}, {"queststion", question}};
}

// One unsealed block as the service sends it: compact JSON and a blank line. The piece "a" gives
// {"code":1,"data":"a"} and two newlines, 23 bytes in all. Characters outside ASCII stay as UTF-8
// bytes, which the cutting tests depend on.
QByteArray plainBlock(const QString& piece) {
  return QJsonDocument(QJsonObject{{"code", 1}, {"data", piece}}).toJson(QJsonDocument::Compact) + "\n\n";
}

class DataStreamTest : public ::testing::Test {
 protected:
  // A fatal failure in SetUp keeps the test body from running, so no test talks to a service that
  // did not start.
  void SetUp() override { ASSERT_TRUE(h_.started); }
  // The timeout is set through a free function and not on the fixture, so it would outlast the
  // test. A leftover 300 would break the test that expects 30000.
  void TearDown() override { setDataStreamTimeoutForTesting(0); }

  // Starts a question; the closures are attached after the call has returned, as the chat
  // does.
  std::shared_ptr<platform::UrlTask> ask(const QString& question = "Why is the sky blue?") {
    task_ = performDataStreamRequest(h_.url("/i4/aichat_question_stream/x"), handler_, questionFields(question),
                                     &context_);
    // Nothing runs the event loop between the request and this line, so callbacks that arrive
    // through the main queue cannot come before the closures are in place.
    recorder_.attach(*handler_);
    return task_;
  }
  // Waits up to 20 seconds for the first completion and keeps that result, then runs the event
  // loop a little longer so that a stray piece or second completion is recorded before the caller
  // compares.
  bool waitDone() {
    const bool ok = QTest::qWaitFor([&] { return recorder_.done(); }, 20000);
    QTest::qWait(30);  // nothing may follow the completion
    return ok;
  }

  // Declared first and so destroyed last: the service outlives the task, the handler and the
  // context that use it.
  ServiceHarness h_;
  QObject context_;
  std::shared_ptr<DataStreamHandler> handler_ = std::make_shared<DataStreamHandler>();
  std::shared_ptr<platform::UrlTask> task_;
  Recorder recorder_;
};

TEST_F(DataStreamTest, TheRequestIsASealedPostOfTheFourFields) {
  // The built request is checked by itself first, without sending; the second half checks what
  // reached the service.
  const auto request = dataStreamRequest(h_.url("/i4/aichat_question_stream/x"), questionFields("Hi?"));
  ASSERT_TRUE(request);
  EXPECT_EQ(request->method, "POST");
  EXPECT_EQ(request->timeoutMs, 30000);
  ASSERT_TRUE(ask("Hi?"));
  ASSERT_TRUE(waitDone());
  const auto sent = h_.service.requests(Operation::Chat);
  ASSERT_EQ(sent.size(), 1);
  EXPECT_EQ(sent[0].method, "POST");
  EXPECT_EQ(sent[0].header("Accept"), "application/json");
  EXPECT_TRUE(sent[0].header("Content-Type").isEmpty());
  EXPECT_TRUE(sent[0].opened);
  // Comparing the whole object also fails on an extra field, which looking up the four keys one by
  // one would miss.
  EXPECT_EQ(sent[0].json(), QJsonObject({{"language", "en"},
                                         {"question_type", "1"},
                                         {"device_id", "DEVICE-1"},
                                         {"queststion", "Hi?"}}));
}

TEST_F(DataStreamTest, APlainAnswerIsHandedOnExactly) {
  h_.service.scriptNext(Operation::Chat, Reply::standard().plain());
  ask("Why?");
  ASSERT_TRUE(waitDone());
  // The handler does not parse: JSON and blank lines come through as they were sent, so the
  // expected text is built from whole blocks and not from the answer's words.
  QByteArray expected;
  for (const QString& piece : localservice::DemoContent::chatAnswer("Why?")) expected += plainBlock(piece);
  EXPECT_EQ(recorder_.text(), QString::fromUtf8(expected));
  EXPECT_EQ(recorder_.completions, QList<int>({kNoError}));
  EXPECT_EQ(recorder_.order.last(), "done");
  EXPECT_TRUE(recorder_.onMainThread);
}

TEST_F(DataStreamTest, ASealedAnswerArrivesWholeBlockByBlock) {
  h_.service.scriptNext(Operation::Chat, Reply::standard().sealedReply());
  ask("Why?");
  ASSERT_TRUE(waitDone());
  const QString text = recorder_.text();
  // Checked before splitting, because SkipEmptyParts would hide a missing separator after the last
  // block.
  ASSERT_TRUE(text.endsWith("}\n\n"));
  QString answer;
  int blocks = 0;
  for (const QString& block : text.split("\n\n", Qt::SkipEmptyParts)) {
    // Each block is an envelope of its own and is opened separately. The assertion stops the test
    // before something else is handed to decryptEnvelope().
    ASSERT_TRUE(isEnvelope(block)) << qPrintable(block);
    answer += QJsonDocument::fromJson(decryptEnvelope(block).toUtf8()).object().value("data").toString();
    ++blocks;
  }
  // Fixes the number of envelopes as well, since the joined answer alone would read the same if
  // the service had sealed it in fewer, larger blocks.
  EXPECT_EQ(blocks, 5);
  EXPECT_EQ(answer, localservice::DemoContent::chatAnswer("Why?").join(QString()));
  EXPECT_EQ(recorder_.completions, QList<int>({kNoError}));
}

TEST_F(DataStreamTest, CharactersCutByTheNetworkArriveWhole) {
  // Characters of two, three and four bytes. Chunks of one byte split each of them, and chunks of
  // three must still split the four-byte one.
  const QStringList pieces{"é", "—", "😀", "a é — 😀 b"};
  QByteArray expected;
  for (const QString& piece : pieces) expected += plainBlock(piece);
  for (const int chunk : {1, 3}) {
    SCOPED_TRACE(chunk);
    // The same handler serves both rounds, so the first round's pieces and completion have to go;
    // otherwise waitDone() would return at once.
    recorder_ = Recorder();
    h_.service.scriptNext(Operation::Chat, Reply::standard().withPieces(pieces).plain().inChunksOf(chunk));
    ask();
    ASSERT_TRUE(waitDone());
    EXPECT_EQ(recorder_.text(), QString::fromUtf8(expected));
    EXPECT_FALSE(recorder_.text().contains(QChar::ReplacementCharacter));
    // More than one piece shows that text is handed on while it arrives and not saved up for the
    // end.
    EXPECT_GT(recorder_.pieces.size(), 1);
    // A chunk that holds only part of a character must lead to no call at all, not to a call with
    // empty text.
    for (const QString& piece : recorder_.pieces) EXPECT_FALSE(piece.isEmpty());
    EXPECT_EQ(recorder_.completions, QList<int>({kNoError}));
  }
}

TEST_F(DataStreamTest, AnErrorStatusHandsNothingOnAndEndsWithBadServerResponse) {
  // The body has the form of an ordinary block, so only the status 500 can tell the handler to
  // hold it back.
  h_.service.scriptNext(Operation::Chat, Reply::raw(R"({"code":500,"data":"internal error"})" "\n\n", 500));
  ask();
  ASSERT_TRUE(waitDone());
  EXPECT_TRUE(recorder_.pieces.isEmpty());
  EXPECT_EQ(recorder_.completions, QList<int>({UrlError::BadServerResponse}));
  EXPECT_TRUE(recorder_.lastError.contains("500"));
}

TEST_F(DataStreamTest, ACutStreamKeepsItsFirstHalfThenFails) {
  h_.service.scriptNext(Operation::Chat, Reply::standard().withPieces({"a", "b", "c", "d"}).plain().cut());
  ask();
  ASSERT_TRUE(waitDone());
  // Of four blocks two arrive before the connection breaks. They stay delivered, and the error
  // follows them as the single completion.
  EXPECT_EQ(recorder_.text(), QString::fromUtf8(plainBlock("a") + plainBlock("b")));
  EXPECT_EQ(recorder_.completions, QList<int>({UrlError::NetworkConnectionLost}));
}

TEST_F(DataStreamTest, SilencePastTheTimeOutIsATimeOut) {
  // Set before the request is made. With 300 ms against a reply held back for 3000, the timeout
  // comes first by a wide margin.
  setDataStreamTimeoutForTesting(300);
  h_.service.scriptNext(Operation::Chat, Reply::standard().delayed(3000));
  ask();
  ASSERT_TRUE(waitDone());
  EXPECT_TRUE(recorder_.pieces.isEmpty());
  EXPECT_EQ(recorder_.completions, QList<int>({UrlError::TimedOut}));
}

TEST_F(DataStreamTest, CancelAfterTheFirstPieceEndsOnceWithTheCancellation) {
  // The gap between blocks leaves most of the answer unsent when the first piece arrives, so the
  // cancel lands in mid-stream.
  h_.service.setChatBlockIntervalMs(200);
  h_.service.scriptNext(Operation::Chat, Reply::standard().withPieces({"a", "b", "c", "d", "e"}).plain());
  ask();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !recorder_.pieces.isEmpty(); }, 20000));
  task_->cancel();
  // The second cancel must not add a second completion.
  task_->cancel();
  ASSERT_TRUE(waitDone());
  // Reads backwards on purpose: the received text must be a beginning of the first three blocks.
  // Blocks already on their way may still arrive, so one to three are accepted, at most 69 bytes
  // of the full 115.
  EXPECT_TRUE(QString::fromUtf8(plainBlock("a") + plainBlock("b") + plainBlock("c")).startsWith(recorder_.text()));
  EXPECT_LT(recorder_.text().size(), plainBlock("a").size() * 5);
  EXPECT_EQ(recorder_.completions, QList<int>({UrlError::Cancelled}));
  EXPECT_EQ(recorder_.order.last(), "done");
}

TEST_F(DataStreamTest, AnAddressThatDoesNotParseSendsNothing) {
  for (const QString& url : {QString(), QStringLiteral("http://[")}) {
    EXPECT_FALSE(performDataStreamRequest(url, handler_, questionFields("?"), &context_)) << qPrintable(url);
    EXPECT_FALSE(dataStreamRequest(url, questionFields("?")));
  }
  // Attached only after the failed calls, so that a callback they had left queued would be
  // recorded during the wait.
  recorder_.attach(*handler_);
  QTest::qWait(100);
  EXPECT_TRUE(recorder_.order.isEmpty());
  EXPECT_TRUE(h_.service.requests(Operation::Chat).isEmpty());
}

TEST_F(DataStreamTest, AGoneContextHearsNothingMore) {
  // Spaces the blocks out so the answer is still under way when the context is destroyed.
  h_.service.setChatBlockIntervalMs(100);
  auto context = std::make_unique<QObject>();
  performDataStreamRequest(h_.url("/i4/aichat_question_stream/x"), handler_, questionFields("?"), context.get());
  recorder_.attach(*handler_);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !recorder_.pieces.isEmpty(); }, 20000));
  const qsizetype seen = recorder_.pieces.size();
  // Destroying the context silences both closures: not even a completion follows, so whoever owns
  // the context cannot count on one.
  context.reset();
  QTest::qWait(1000);  // the rest of the answer and its end arrive meanwhile
  EXPECT_EQ(recorder_.pieces.size(), seen);
  EXPECT_TRUE(recorder_.completions.isEmpty());
}

// ---- Framing, through the delegate operations -------------------------------------------

struct Framed {
  QString text;
  QStringList pieces;
  int completions = 0;
  bool completionLast = true;
};

// Drives the handler's delegate calls directly, without a network, and so decides exactly where
// the bytes are cut. The input always ends without an error.
Framed feed(const QList<QByteArray>& pieces) {
  QObject context;
  auto handler = std::make_shared<DataStreamHandler>();
  Framed out;
  handler->onDataReceived = [&](const QString& text) {
    out.pieces << text;
    // Turns false if text is delivered after a completion.
    out.completionLast = out.completionLast && out.completions == 0;
  };
  handler->onCompletion = [&](const std::optional<UrlError>& error) {
    EXPECT_FALSE(error);
    ++out.completions;
  };
  const auto stream = handler->beginStream(&context);
  handler->didReceiveResponse(stream, 200);
  for (const QByteArray& piece : pieces) handler->didReceiveData(stream, piece);
  handler->didCompleteWithError(stream, std::nullopt);
  // The closures refer to locals of this function, so whatever is queued has to run before it
  // returns.
  drainMainQueue();
  out.text = out.pieces.join(QString());
  return out;
}

TEST(DataStreamFraming, EveryCutGivesTheSameTextAsOnePiece) {
  // Silences the console: an input that ends inside a character logs a line, and here it would be
  // repeated for hundreds of cuttings.
  setDebugSinkForTesting([](const QString&) {});
  const QString fffd(QChar::ReplacementCharacter);
  const struct {
    const char* name;
    // Some literals are split, as in "\xFF" "b", because the b would otherwise be read as another
    // hex digit. The NUL case gives its length, since the bytes would end at the zero without it.
    QByteArray bytes;
    // Malformed input gives one replacement character per byte here: two for C0 AF, three for ED
    // A0 80. A character left unfinished at the end of the input gives nothing.
    QString oneBlock;  // what the whole input reads as
  } cases[] = {
      {"ASCII", R"({"code":1,"data":"plain"})" "\n\n", QStringLiteral(R"({"code":1,"data":"plain"})" "\n\n")},
      {"2, 3 and 4 bytes", "x\xC3\xA9y\xE2\x80\x94z\xF0\x9F\x98\x80!", QStringLiteral("xéy—z😀!")},
      {"0xFF", "a\xFF" "b", "a" + fffd + "b"},
      {"overlong C0 AF", "a\xC0\xAF" "b", "a" + fffd + fffd + "b"},
      {"surrogate ED A0 80", "a\xED\xA0\x80" "b", "a" + fffd + fffd + fffd + "b"},
      {"lone continuation", "a\x80" "b", "a" + fffd + "b"},
      {"end inside a character", "ab\xF0\x9F\x98", "ab"},
      {"NUL", QByteArray("a\0b", 3), QString(QStringLiteral("a")) + QChar(0) + QStringLiteral("b")},
  };
  // A fixed seed, so a failing cutting comes up again on the next run.
  QRandomGenerator random(14);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const bool valid = !c.oneBlock.contains(QChar::ReplacementCharacter);
    const Framed whole = feed({c.bytes});
    ASSERT_EQ(whole.text, c.oneBlock);

    QList<QList<QByteArray>> cuttings;
    // Runs from 0 up to and including the size, so the first and last cuttings contain an empty
    // piece.
    for (qsizetype at = 0; at <= c.bytes.size(); ++at) cuttings.append({c.bytes.left(at), c.bytes.mid(at)});
    QList<QByteArray> bytes;
    for (const char b : c.bytes) bytes.append(QByteArray(1, b));
    cuttings.append(bytes);
    for (int n = 0; n < 200; ++n) {
      QList<QByteArray> pieces;
      qsizetype from = 0;
      while (from < c.bytes.size()) {
        // The upper bound is exclusive, hence the + 1: with 4 bytes left the length is 0 to 4. A
        // length of 0 adds an empty piece and the loop tries again.
        const qsizetype length = random.bounded(qsizetype(0), c.bytes.size() - from + 1);
        pieces.append(c.bytes.mid(from, length));
        from += length;
      }
      cuttings.append(pieces);
    }
    for (const QList<QByteArray>& pieces : cuttings) {
      const Framed framed = feed(pieces);
      ASSERT_EQ(framed.text, c.oneBlock) << pieces.size() << " pieces";
      if (valid) {
        EXPECT_FALSE(framed.text.contains(QChar::ReplacementCharacter));
      }
      for (const QString& piece : framed.pieces) EXPECT_FALSE(piece.isEmpty());
      EXPECT_EQ(framed.completions, 1);
      EXPECT_TRUE(framed.completionLast);
    }
  }
  setDebugSinkForTesting(nullptr);
}

TEST(DataStreamFraming, NothingCarriesFromOneRequestIntoTheNext) {
  QStringList console;
  setDebugSinkForTesting([&](const QString& line) { console << line; });
  QObject context;
  auto handler = std::make_shared<DataStreamHandler>();
  QStringList pieces;
  int completions = 0;
  handler->onDataReceived = [&](const QString& text) { pieces << text; };
  handler->onCompletion = [&](const std::optional<UrlError>&) { ++completions; };
  const auto first = handler->beginStream(&context);
  handler->didReceiveData(first, "ab\xF0\x9F");  // ends two bytes into a character
  handler->didCompleteWithError(first, std::nullopt);
  const auto second = handler->beginStream(&context);
  // These are the two bytes the first request lacked. Had its rest been kept, the text would read
  // "😀c"; instead each byte becomes a replacement character.
  handler->didReceiveData(second, "\x98\x80" "c");
  handler->didCompleteWithError(second, std::nullopt);
  drainMainQueue();
  setDebugSinkForTesting(nullptr);
  const QString fffd(QChar::ReplacementCharacter);
  EXPECT_EQ(pieces, QStringList({"ab", fffd + fffd + "c"}));
  EXPECT_EQ(completions, 2);
  // Only the first request ends with an unfinished character, so only one line reports dropped
  // bytes.
  EXPECT_EQ(console.filter("dropped").size(), 1);
}

TEST(DataStreamFraming, AReplyThatIsNot2xxIsNeverText) {
  QObject context;
  auto handler = std::make_shared<DataStreamHandler>();
  QStringList pieces;
  QList<std::optional<UrlError>> completions;
  handler->onDataReceived = [&](const QString& text) { pieces << text; };
  handler->onCompletion = [&](const std::optional<UrlError>& error) { completions << error; };
  const auto stream = handler->beginStream(&context);
  handler->didReceiveResponse(stream, 404);
  handler->didReceiveData(stream, "<html>not found</html>");
  // Ends without a transport error, so the error the test expects can only come from the status.
  // The repeated call must not produce a second completion.
  handler->didCompleteWithError(stream, std::nullopt);
  handler->didCompleteWithError(stream, std::nullopt);
  drainMainQueue();
  EXPECT_TRUE(pieces.isEmpty());
  ASSERT_EQ(completions.size(), 1);
  ASSERT_TRUE(completions[0]);
  EXPECT_EQ(completions[0]->code, UrlError::BadServerResponse);
  EXPECT_TRUE(completions[0]->localizedDescription.contains("404"));
}

}  // namespace
