#pragma once
// The chat's logic: holds the conversation, sends each question to the streaming endpoint,
// assembles the answer from the blocks that stream in, ends it when the stream ends, keeps
// the conversation in its file, and may then offer the rating prompt. Main thread only.
//
// The stream's blocks end in "}\n\n"; the text received is applied only when all of it
// ends so, and then every complete top-level object in it is opened (sealed or plain),
// decoded, and its "data" appended to the answer. Text of more than a few kilobytes is
// decoded off the main thread and applied when it comes back, in order; the answer's end
// waits for it.

#include <QList>
#include <QMap>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

#include "API/API+DataStream.h"
#include "Common/View/Loadingable.h"
#include "Module/ChatBot/ViewModel/ChatBotMessageModel.h"
#include "platform/ui/WeakDelegate.h"

class ChatBotViewModelDelegate : public Loadingable, public platform::DelegateTarget {
 public:
  // Messages were added: reload and show the newest row.
  virtual void messageListDidChange() = 0;
  // The answer being received grew: refresh the last row only.
  virtual void lastMessageDidChange() = 0;
};

class ChatBotViewModel : public QObject {
  Q_OBJECT
 public:
  // How a question goes out; tests put their own in to feed exact pieces.
  using StreamRequest = std::function<std::shared_ptr<platform::UrlTask>(
      const QString& url, const std::shared_ptr<DataStreamHandler>& handler, const QMap<QString, QString>& parameters,
      platform::BoundContext context)>;

  // The conversation of the data folder's "<bundle id>.chatHistory" (see StoreFolder).
  explicit ChatBotViewModel(QObject* parent = nullptr);
  // The conversation of `folder` (created when missing).
  explicit ChatBotViewModel(const QString& folder, QObject* parent = nullptr);
  // A running answer is cancelled; it and its question are not written.
  ~ChatBotViewModel() override;

  platform::WeakDelegate<ChatBotViewModelDelegate> delegate;
  // Oldest first. The screen may empty it (clearing the conversation) and then save.
  QList<std::shared_ptr<ChatBotMessageModel>> messageList;
  // Made once and reused for every question; its closures are set anew for each.
  const std::shared_ptr<DataStreamHandler> dataStreamHandler = std::make_shared<DataStreamHandler>();
  // The answer being received; none when no answer is in progress.
  std::shared_ptr<ChatBotMessageModel> currentModel;
  // Stream text not yet applied.
  QString tempString;
  std::shared_ptr<platform::UrlTask> task;
  // Questions accepted since this view model was made.
  int askCount = 0;

  const QString& baseURL() const { return baseURL_; }
  QString dbJSONURL() const;

  // A question: ignored when empty or while an answer is in progress; sent unchanged
  // otherwise (spaces alone are a question).
  void send(const QString& text);
  // Writes the conversation (a fresh greeting first when it is empty); every message
  // stops loading. A failure is one console line and changes nothing else.
  void saveStore();

  // The stream's terminator.
  static inline const QString kTerminator = QStringLiteral("}\n\n");

  // Tests: how questions go out (an empty function restores the real request).
  static void setStreamRequestForTesting(StreamRequest request);
  static QString defaultFolder();

 private:
  void _sendMsg(const QString& text);
  void receive(const QString& chunk);
  void apply(const std::shared_ptr<ChatBotMessageModel>& answer, const QString& pieces);
  void complete(const std::optional<platform::UrlError>& error);
  void offerRating();

  int decoding_ = 0;  // stream texts being decoded off the main thread
  // How the stream ended, while texts were still being decoded.
  std::optional<std::optional<platform::UrlError>> endedWith_;

  QString baseURL_;
};
