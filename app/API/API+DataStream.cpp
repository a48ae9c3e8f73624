/*
 * Posts a question's parameters as a sealed JSON body and hands the streamed reply, piece by
 * piece, to a handler's closures as text. performDataStreamRequest builds the request, makes one
 * Stream for it and gives the session three callbacks that share that Stream. Each callback goes
 * through a did... method, which queues the matching handle... method on the main queue, where the
 * decoder and the flags are used without a lock. The status must be handled before the data,
 * because the flag it sets is what holds back an error page's text.
 */
#include "API/API+DataStream.h"

#include <QUrl>

#include <atomic>

#include "Core/DebugLog.h"
#include "envelope/Envelope.h"
#include "platform/foundation/Dispatch.h"

namespace {

constexpr int kStreamTimeoutMs = 30000;
constexpr const char* kRequestName = "performDataStreamRequest(url:handler:parameters:)";
std::atomic<int> g_timeoutForTesting{0};

// UTF-8 read byte by byte, its state carried from one piece to the next, so where the
// network cut the stream never changes the text. Each maximal ill-formed part reads as
// one U+FFFD and decoding goes on with the next byte.
class Utf8StreamDecoder {
 public:
  // Returns only the characters completed so far. For C3 | A9 the first call returns nothing and
  // keeps codePoint_ = 3; the second computes (3 << 6) | 0x29 = 0xE9, "é".
  QString decode(const QByteArray& bytes) {
    QString out;
    out.reserve(bytes.size());
    for (qsizetype i = 0; i < bytes.size();) {
      const auto b = static_cast<unsigned char>(bytes[i]);
      if (needed_ == 0) {
        if (b <= 0x7F) {
          // A run of ASCII is taken whole: an answer may be a megabyte of it.
          qsizetype end = i + 1;
          while (end < bytes.size() && static_cast<unsigned char>(bytes[end]) <= 0x7F) ++end;
          // ASCII bytes mean the same in Latin-1, so the run is widened without decoding.
          out.append(QLatin1StringView(bytes.constData() + i, end - i));
          i = end;
          continue;
        }
        ++i;
        if (b >= 0xC2 && b <= 0xDF) {
          start(1, b & 0x1F);
        } else if (b >= 0xE0 && b <= 0xEF) {
          if (b == 0xE0) lower_ = 0xA0;  // no overlong forms
          if (b == 0xED) upper_ = 0x9F;  // no surrogates
          start(2, b & 0x0F);
        } else if (b >= 0xF0 && b <= 0xF4) {
          // F0 8F BF BF would spell U+FFFF, which has a three-byte form, so the second byte starts
          // at 0x90.
          if (b == 0xF0) lower_ = 0x90;
          if (b == 0xF4) upper_ = 0x8F;  // nothing past U+10FFFF
          start(3, b & 0x07);
        } else {
          // Reached by a stray continuation byte (80 to BF), by C0 and C1, which could only begin
          // overlong forms, and by F5 to FF.
          out.append(QChar::ReplacementCharacter);
        }
        continue;
      }
      if (b < lower_ || b > upper_) {
        // The sequence broke off: it reads as one U+FFFD and this byte starts afresh.
        reset();
        out.append(QChar::ReplacementCharacter);
        // `i` has not moved, yet the loop still ends: needed_ is 0 now, and that branch always
        // advances. E2 82 41 gives U+FFFD, then "A".
        continue;
      }
      ++i;
      // The narrowed bounds apply to the second byte only. Left in place, they would refuse the
      // last byte of E0 A0 80.
      lower_ = 0x80;
      upper_ = 0xBF;
      codePoint_ = (codePoint_ << 6) | (b & 0x3F);
      if (++seen_ < needed_) continue;
      // U+1F600 does not fit one UTF-16 unit and goes out as D83D DE00.
      if (QChar::requiresSurrogates(codePoint_)) {
        out.append(QChar(QChar::highSurrogate(codePoint_)));
        out.append(QChar(QChar::lowSurrogate(codePoint_)));
      } else {
        out.append(QChar(char16_t(codePoint_)));
      }
      reset();
    }
    return out;
  }

  // Bytes of a character not yet complete.
  int pendingBytes() const { return needed_ == 0 ? 0 : seen_ + 1; }

 private:
  // Leaves lower_ and upper_ alone, since decode may have narrowed them just before the call.
  void start(int needed, char32_t bits) {
    needed_ = needed;
    codePoint_ = bits;
  }
  void reset() {
    codePoint_ = 0;
    needed_ = seen_ = 0;
    lower_ = 0x80;
    upper_ = 0xBF;
  }

  char32_t codePoint_ = 0;
  int needed_ = 0;
  int seen_ = 0;
  unsigned char lower_ = 0x80;
  unsigned char upper_ = 0xBF;
};

}  // namespace

class DataStreamHandler::Stream {
 public:
  explicit Stream(platform::BoundContext context) : context(std::move(context)) {}
  const platform::BoundContext context;  // fixed: read from any thread
  // Main thread only.
  Utf8StreamDecoder decoder;
  int statusCode = 0;
  bool rejected = false;  // a reply whose status is not 2xx
  bool completed = false;
};

std::shared_ptr<DataStreamHandler::Stream> DataStreamHandler::beginStream(platform::BoundContext context) {
  return std::make_shared<Stream>(std::move(context));
}

// shared_from_this needs the handler to be owned by a shared_ptr; otherwise it throws.
void DataStreamHandler::didReceiveResponse(const std::shared_ptr<Stream>& stream, int statusCode) {
  platform::Dispatch::main(stream->context, [self = shared_from_this(), stream, statusCode] {
    self->handleResponse(*stream, statusCode);
  });
}

void DataStreamHandler::didReceiveData(const std::shared_ptr<Stream>& stream, const QByteArray& data) {
  platform::Dispatch::main(stream->context,
                           [self = shared_from_this(), stream, data] { self->handleData(*stream, data); });
}

void DataStreamHandler::didCompleteWithError(const std::shared_ptr<Stream>& stream,
                                             const std::optional<platform::UrlError>& error) {
  platform::Dispatch::main(stream->context,
                           [self = shared_from_this(), stream, error] { self->handleCompletion(*stream, error); });
}

void DataStreamHandler::handleResponse(Stream& stream, int statusCode) {
  stream.statusCode = statusCode;
  stream.rejected = statusCode < 200 || statusCode > 299;
}

void DataStreamHandler::handleData(Stream& stream, const QByteArray& data) {
  // An error page is no answer: its text must not reach the chat as if it were one.
  if (stream.completed || stream.rejected) return;
  // Decoding comes before the empty check because a piece holding only part of a character still
  // changes the decoder's state.
  const QString text = stream.decoder.decode(data);
  if (text.isEmpty()) return;
  debugPrint(QStringLiteral("Streaming data: ") + debugExcerpt(text));
  // A copy: the closure may set a new one while it runs.
  if (const DataReceived deliver = onDataReceived) deliver(text);
}

void DataStreamHandler::handleCompletion(Stream& stream, const std::optional<platform::UrlError>& error) {
  if (stream.completed) return;
  // Set before onCompletion runs, so a second completion or a late piece is ignored.
  stream.completed = true;
  // After E2 82 two bytes are held; they are logged, not delivered as U+FFFD.
  if (const int held = stream.decoder.pendingBytes())
    debugLog(QStringLiteral("the stream ended inside a character; %1 byte(s) dropped").arg(held), __FILE__,
             "urlSession(_:task:didCompleteWithError:)");
  std::optional<platform::UrlError> outcome = error;
  const bool cancelled = error && error->code == platform::UrlError::Cancelled;
  // A bad status outranks a transport error: a 500 whose connection then drops reports the 500. A
  // cancellation stays a cancellation.
  if (stream.rejected && !cancelled)
    outcome = platform::UrlError{platform::UrlError::BadServerResponse,
                                 QStringLiteral("bad server response (HTTP status %1)").arg(stream.statusCode)};
  debugPrint(outcome ? QStringLiteral("Data stream completed with error: ") + outcome->localizedDescription
                     : QStringLiteral("Data stream completed successfully."));
  if (const Completion complete = onCompletion) complete(outcome);
}

std::optional<platform::UrlRequest> dataStreamRequest(const QString& url, const QMap<QString, QString>& parameters) {
  const QUrl address(url, QUrl::StrictMode);
  if (url.isEmpty() || !address.isValid()) return std::nullopt;
  platform::UrlRequest request;
  request.url = address;
  request.method = "POST";
  // Loaded once, so the value tested is the value used even if a test changes it meanwhile.
  const int testTimeout = g_timeoutForTesting.load();
  request.timeoutMs = testTimeout > 0 ? testTimeout : kStreamTimeoutMs;
  const QString json = jsonText(parameters);
  debugLog(json, __FILE__, kRequestName);
  request.body = encryptEnvelope(json);
  request.setHeader("Accept", "application/json");
  return request;
}

std::shared_ptr<platform::UrlTask> performDataStreamRequest(const QString& url,
                                                            const std::shared_ptr<DataStreamHandler>& handler,
                                                            const QMap<QString, QString>& parameters,
                                                            platform::BoundContext context) {
  if (!handler) return nullptr;
  std::optional<platform::UrlRequest> request = dataStreamRequest(url, parameters);
  if (!request) return nullptr;
  const std::shared_ptr<DataStreamHandler::Stream> stream = handler->beginStream(std::move(context));
  // The callbacks own the handler and the stream, so both last as long as the callbacks do.
  return platform::UrlSession::shared().streamTask(
      std::move(*request), [handler, stream](const QByteArray& piece) { handler->didReceiveData(stream, piece); },
      [handler, stream](int, const std::optional<platform::UrlError>& error) {
        handler->didCompleteWithError(stream, error);
      },
      [handler, stream](int statusCode) { handler->didReceiveResponse(stream, statusCode); });
}

// Affects requests built after the call; a negative value acts like 0.
void setDataStreamTimeoutForTesting(int ms) { g_timeoutForTesting = ms; }
