/*
 * Replaces the chat's stream request, through a static hook held from constructor to destructor,
 * with one that opens a stream on the handler and records it in sent. The feeding methods act on
 * the newest record, so a question must have been asked first. Each then drains the main queue, so
 * what the handler posted there has run when the call returns.
 */
#pragma once
// The chat's questions go nowhere: each one's stream is kept so a test can feed it exact
// pieces through the handler's delegate operations, as the session would.

#include <QList>
#include <QMap>
#include <QString>
#include <QUrl>

#include <memory>
#include <optional>

#include "Module/ChatBot/ViewModel/ChatBotViewModel.h"
#include "support/DrainEvents.h"

class ChatFakeTask : public platform::UrlTask {
 public:
  // Only counts: the stream stays open, so a test can still feed pieces after a cancel.
  void cancel() override { ++cancels; }
  QUrl url() const override { return {}; }
  int cancels = 0;
};

struct ChatStreams {
  struct Sent {
    QString url;
    QMap<QString, QString> parameters;
    std::shared_ptr<DataStreamHandler> handler;
    std::shared_ptr<DataStreamHandler::Stream> stream;
    std::shared_ptr<ChatFakeTask> task;
  };
  QList<Sent> sent;

  ChatStreams() {
    ChatBotViewModel::setStreamRequestForTesting(
        [this](const QString& url, const std::shared_ptr<DataStreamHandler>& handler,
               const QMap<QString, QString>& parameters, platform::BoundContext context) {
          // The record and the caller share one task, so a cancel by the chat shows in the
          // record's cancels.
          Sent s{url, parameters, handler, handler->beginStream(std::move(context)), std::make_shared<ChatFakeTask>()};
          sent << s;
          return std::shared_ptr<platform::UrlTask>(s.task);
        });
  }
  ~ChatStreams() { ChatBotViewModel::setStreamRequestForTesting(nullptr); }

  void piece(const QByteArray& bytes) {
    sent.last().handler->didReceiveData(sent.last().stream, bytes);
    drainMainQueue();
  }
  void status(int code) {
    sent.last().handler->didReceiveResponse(sent.last().stream, code);
    drainMainQueue();
  }
  void end(std::optional<platform::UrlError> error = std::nullopt) {
    sent.last().handler->didCompleteWithError(sent.last().stream, error);
    drainMainQueue();
  }
};
