#pragma once
// The streamed chat request: the question goes out sealed, and the answer comes back piece
// by piece as the service produces it. This layer hands each piece on as text, exactly as
// it came, and says when the stream has ended; gathering the pieces into blocks, opening
// and decoding them belongs to the chat.

#include <QByteArray>
#include <QMap>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

#include "platform/foundation/BoundContext.h"
#include "platform/foundation/UrlSession.h"

// Receives the streams of one chat. It may serve several requests in turn; the closures in
// place when a delivery runs are the ones called. Every closure runs on the main thread.
class DataStreamHandler : public std::enable_shared_from_this<DataStreamHandler> {
 public:
  using DataReceived = std::function<void(const QString& text)>;
  using Completion = std::function<void(const std::optional<platform::UrlError>& error)>;

  // Each piece of the reply as text. A character split between pieces arrives whole with
  // the later piece; bytes that are not UTF-8 read as U+FFFD. A piece that yields no text
  // makes no call.
  DataReceived onDataReceived;
  // The end of the stream, once per request: none on success, the transport error, or
  // BadServerResponse for a reply whose status is not 2xx (none of its pieces are handed on).
  Completion onCompletion;

  // One request's stream through this handler: where it delivers and what it has read.
  class Stream;
  // Made for each request. Its deliveries are dropped once `context` is gone (a null
  // context binds to nothing). Nothing of one stream carries into another.
  std::shared_ptr<Stream> beginStream(platform::BoundContext context);

  // The session's delegate operations, callable from any thread (the session calls them on
  // its own). Each is moved to the main queue and keeps this handler alive until it has run.
  void didReceiveResponse(const std::shared_ptr<Stream>& stream, int statusCode);
  void didReceiveData(const std::shared_ptr<Stream>& stream, const QByteArray& data);
  void didCompleteWithError(const std::shared_ptr<Stream>& stream, const std::optional<platform::UrlError>& error);

 private:
  void handleResponse(Stream& stream, int statusCode);
  void handleData(Stream& stream, const QByteArray& data);
  void handleCompletion(Stream& stream, const std::optional<platform::UrlError>& error);
};

// The request for a question: POST of the sealed JSON of `parameters` with "Accept:
// application/json" and a 30-second time-out; none when `url` is not a valid address.
std::optional<platform::UrlRequest> dataStreamRequest(const QString& url, const QMap<QString, QString>& parameters);

// Sends the four text fields (dataStreamRequest) as a streamed task of the shared session whose pieces go to `handler`, bound to
// `context`. Returns the running task, which the caller may cancel, or none (and nothing is
// sent, the handler never called) when `url` is not a valid address.
std::shared_ptr<platform::UrlTask> performDataStreamRequest(const QString& url,
                                                            const std::shared_ptr<DataStreamHandler>& handler,
                                                            const QMap<QString, QString>& parameters,
                                                            platform::BoundContext context);

// Tests: the time-out of the next requests (0 restores 30 seconds).
void setDataStreamTimeoutForTesting(int ms);
