#include "Module/ChatBot/ViewModel/ChatBotViewModel.h"

#include <QDir>

#include <utility>

#include "API/API.h"
#include "API/ChatStream.h"
#include "Common/Utils/StoreFolder.h"
#include "Common/Utils/UtilsScore.h"
#include "Core/DebugLog.h"
#include "Core/DeviceIdentity.h"
#include "Core/Localized.h"
#include "Core/UtilsKV.h"
#include "Core/UtilsText.h"
#include "Module/ChatBot/ViewModel/ChatMessageStore.h"
#include "QN/AppConfigMgr.h"
#include "envelope/Envelope.h"
#include "platform/foundation/Bound.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Dispatch.h"

namespace {

constexpr const char* kSendName = "_sendMsg(_:)";

// Stream text up to this long is opened and decoded at once; longer text, which takes tens
// of milliseconds a megabyte, is decoded on a queue of its own so that the screen keeps
// moving while an enormous block comes in.
constexpr qsizetype kDecodedAtOnceUpTo = 16 * 1024;

platform::SerialQueue& decodeQueue() {
  static platform::SerialQueue queue(QStringLiteral("chatDecodeQueue"));
  return queue;
}

// The answer's text carried by the complete blocks of `text`, in order. A sealed block
// opens to its text; a plain one passes as it is; one that does not open gives a text that
// does not decode, and adds nothing.
QString decodeBlocks(const QString& text) {
  QString pieces;
  for (const QString& block : splitJSONObjects(text)) {
    const std::optional<ChatStream> decoded = decodeJSON<ChatStream>(decryptEnvelope(block));
    if (decoded && decoded->data) pieces += *decoded->data;
  }
  return pieces;
}

ChatBotViewModel::StreamRequest& streamRequestForTesting() {
  static ChatBotViewModel::StreamRequest request;
  return request;
}

}  // namespace

QString ChatBotViewModel::defaultFolder() {
  return StoreFolder::path(platform::Bundle::main().bundleIdentifier() + QStringLiteral(".chatHistory"));
}

ChatBotViewModel::ChatBotViewModel(QObject* parent) : ChatBotViewModel(defaultFolder(), parent) {}

ChatBotViewModel::ChatBotViewModel(const QString& folder, QObject* parent) : QObject(parent), baseURL_(folder) {
  // Without the folder the read finds nothing and the writes fail, each with its line.
  QDir().mkpath(baseURL_);
  if (std::optional<ChatMessageStore> stored = ChatMessageStore::read(dbJSONURL())) {
    messageList = std::move(stored->messageList);
    // What loaded replaces the damaged file at once (a copy of it was kept), as read.
    QString error;
    if (stored->rewrite && !ChatMessageStore{messageList}.write(dbJSONURL(), &error))
      debugLog(error, __FILE__, "saveStore()");
  } else {
    messageList = {ChatBotMessageModel::greeting()};
  }
}

ChatBotViewModel::~ChatBotViewModel() {
  // The answer's deliveries are bound to this object and are dropped from now on.
  if (task) task->cancel();
  debugLog(QString(), __FILE__, "deinit");
}

QString ChatBotViewModel::dbJSONURL() const { return baseURL_ + QStringLiteral("/db.json"); }

void ChatBotViewModel::setStreamRequestForTesting(StreamRequest request) {
  streamRequestForTesting() = std::move(request);
}

void ChatBotViewModel::send(const QString& text) {
  if (text.isEmpty() || currentModel) return;
  // Counted first: the delegate told of the new message may let this model go.
  ++askCount;
  _sendMsg(text);
}

void ChatBotViewModel::_sendMsg(const QString& text) {
  debugLog(text, __FILE__, kSendName);
  messageList.append(ChatBotMessageModel::make(MessageType::user, text));
  currentModel = ChatBotMessageModel::make(MessageType::bot, QString());
  currentModel->isLoading = true;
  messageList.append(currentModel);
  tempString.clear();

  // The delegate may let this model go while it is told; what follows is then dropped.
  auto showLoading = platform::bound(this, [this] {
    if (ChatBotViewModelDelegate* d = delegate.get()) d->showLoading();
  });
  auto ask = platform::bound(this, [this, text] {
    const QMap<QString, QString> parameters{{QStringLiteral("language"), QStringLiteral("en")},
                                            {QStringLiteral("question_type"), QStringLiteral("1")},
                                            {QStringLiteral("device_id"), deviceId()},
                                            {QStringLiteral("queststion"), text}};
    if (task) task->cancel();
    const StreamRequest& request = streamRequestForTesting();
    const QString url = API(API::chatBot).rawValue();
    task = request ? request(url, dataStreamHandler, parameters, this)
                   : performDataStreamRequest(url, dataStreamHandler, parameters, this);
    // Deliveries come through the main queue, after this step: the closures are in place.
    dataStreamHandler->onDataReceived = platform::bound(this, [this](const QString& chunk) { receive(chunk); });
    dataStreamHandler->onCompletion = platform::bound(this, [this](const std::optional<platform::UrlError>& error) {
      // The end waits for the blocks still being decoded.
      if (decoding_ > 0)
        endedWith_ = error;
      else
        complete(error);
    });
    if (!task) {
      // No request went out, so no stream will end this answer: end it here rather than
      // leave the input bar waiting for ever.
      platform::Dispatch::main(this, [this] {
        if (currentModel) complete(platform::UrlError{platform::UrlError::BadUrl, QStringLiteral("unsupported URL")});
      });
    }
  });
  if (ChatBotViewModelDelegate* d = delegate.get()) d->messageListDidChange();
  showLoading();
  ask();
}

void ChatBotViewModel::receive(const QString& chunk) {
  debugLog(debugExcerpt(chunk), __FILE__, kSendName);
  tempString += chunk;
  if (!tempString.endsWith(kTerminator)) return;
  const QString text = std::exchange(tempString, QString());
  const std::shared_ptr<ChatBotMessageModel> answer = currentModel;
  if (decoding_ == 0 && text.size() <= kDecodedAtOnceUpTo) {
    apply(answer, decodeBlocks(text));
    return;
  }
  // Blocks are decoded in the order they came and applied in that order: the queue runs
  // one at a time and the main queue keeps the order of what is posted to it.
  ++decoding_;
  decodeQueue().async([context = platform::BoundContext(this), this, text, answer] {
    QString pieces = decodeBlocks(text);
    platform::Dispatch::main(context, [this, answer, pieces = std::move(pieces)] {
      --decoding_;
      apply(answer, pieces);
      // The end, which writes the conversation, in a main-queue turn of its own.
      if (decoding_ == 0 && endedWith_)
        platform::Dispatch::main(this, [this] { complete(*std::exchange(endedWith_, std::nullopt)); });
    });
  });
}

void ChatBotViewModel::apply(const std::shared_ptr<ChatBotMessageModel>& answer, const QString& pieces) {
  if (answer) answer->message += pieces;
  if (ChatBotViewModelDelegate* d = delegate.get()) d->lastMessageDidChange();
}

void ChatBotViewModel::complete(const std::optional<platform::UrlError>& error) {
  if (const std::shared_ptr<ChatBotMessageModel> answer = currentModel) {
    if (error) {
      // What the user has already read stays; the failure follows on a line of its own.
      const QString timedOut = localized(QStringLiteral("request_timed_out"));
      answer->message = answer->message.isEmpty() ? timedOut : answer->message + QLatin1Char('\n') + timedOut;
    }
    answer->isLoading = false;
  }
  // As above: the delegate may let this model go while it is told.
  auto finish = platform::bound(this, [this, error] {
    debugLog(error ? error->localizedDescription : QStringLiteral("successfully"), __FILE__, kSendName);
    saveStore();
    currentModel.reset();
    offerRating();
  });
  if (ChatBotViewModelDelegate* d = delegate.get()) d->hideLoading();
  finish();
}

// After every ended answer, good or not, while the remote plan asks for it and until the
// user has once said yes.
void ChatBotViewModel::offerRating() {
  if (!AppConfigMgr::shared().mConfigBean.main_score_plan) return;
  if (UtilsKV::getBool(kHasShowScoreDialog, false)) return;
  UtilsScore::showRateAlert(UtilsScore::markShownAndRequestReview);
}

void ChatBotViewModel::saveStore() {
  if (messageList.isEmpty()) messageList.append(ChatBotMessageModel::greeting());
  for (const std::shared_ptr<ChatBotMessageModel>& message : std::as_const(messageList)) message->isLoading = false;
  QString error;
  if (!ChatMessageStore{messageList}.write(dbJSONURL(), &error)) debugLog(error, __FILE__, "saveStore()");
}
