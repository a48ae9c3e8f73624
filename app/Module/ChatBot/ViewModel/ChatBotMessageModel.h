#pragma once
// One message of the chat and its kind. A message is one shared object: the conversation,
// the answer being received and the cell showing it hold the same record, so text that
// streams in is seen by all of them.

#include <QString>

#include <memory>
#include <optional>

#include "platform/foundation/JSONDecoder.h"
#include "platform/foundation/JSONWriter.h"

// Who speaks; stored as its text.
enum class MessageType { user, bot, guide };

QString rawValue(MessageType type);
// Any other text is no kind at all.
std::optional<MessageType> messageTypeFromRawValue(const QString& raw);
// Another text, or another JSON type, fails the message that holds it.
bool decodeJSONValue(const platform::JSONValue& value, MessageType& out, platform::JSONDecodeState& state);

class ChatBotMessageModel {
 public:
  QString _id;  // upper-case UUID, fresh for every new message
  MessageType type = MessageType::user;
  QString message;     // grows while an answer streams in; may be empty
  double date = 0;     // seconds since 1 January 2001, kept exactly as read
  bool isLoading = false;  // only the answer being received; never stored true

  // A blank record, for the decoder to fill.
  ChatBotMessageModel() = default;
  // A new message: a fresh id, now, not loading.
  static std::shared_ptr<ChatBotMessageModel> make(MessageType type, const QString& message);
  // The greeting that opens a conversation: its text, not its key, is kept, so a stored
  // greeting keeps the language of the day it was made.
  static std::shared_ptr<ChatBotMessageModel> greeting();

  // All five keys are required.
  static bool decode(platform::JSONKeyedContainer& c, ChatBotMessageModel& out);
  void write(platform::JSONWriter& w) const;
};
