/*
 * Makes chat messages and carries them to and from JSON. make stamps every new record and greeting
 * builds on it; write puts out the same five keys that decode asks for. The kind travels as text,
 * and rawValue is the one mapping for both directions, since reading looks for the kind whose text
 * matches.
 */
#include "Module/ChatBot/ViewModel/ChatBotMessageModel.h"

#include <QUuid>

#include "Common/Utils/ReferenceDate.h"
#include "Core/Localized.h"

namespace {
using L = QLatin1StringView;
// A new kind belongs here as well as in rawValue; left out, it would be written but refused when
// read back.
constexpr MessageType kAllTypes[] = {MessageType::user, MessageType::bot, MessageType::guide};
}  // namespace

QString rawValue(MessageType type) {
  switch (type) {
    case MessageType::user:
      return QStringLiteral("user");
    case MessageType::bot:
      return QStringLiteral("bot");
    case MessageType::guide:
      return QStringLiteral("guide");
  }
  return {};
}

std::optional<MessageType> messageTypeFromRawValue(const QString& raw) {
  for (const MessageType t : kAllTypes)
    if (rawValue(t) == raw) return t;
  return std::nullopt;
}

bool decodeJSONValue(const platform::JSONValue& value, MessageType& out, platform::JSONDecodeState& state) {
  QString raw;
  if (!platform::decodeJSONValue(value, raw, state)) return false;
  const std::optional<MessageType> type = messageTypeFromRawValue(raw);
  if (!type) {
    // An error already recorded is kept, so the first failure is the one reported; out is left
    // untouched on failure.
    if (state.error.isEmpty())
      state.error = QStringLiteral("dataCorrupted at %1: Cannot initialize MessageType from invalid String value %2")
                        .arg(state.pathText(), raw);
    return false;
  }
  out = *type;
  return true;
}

std::shared_ptr<ChatBotMessageModel> ChatBotMessageModel::make(MessageType type, const QString& message) {
  auto m = std::make_shared<ChatBotMessageModel>();
  m->_id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
  m->type = type;
  m->message = message;
  m->date = ReferenceDate::now();
  return m;
}

std::shared_ptr<ChatBotMessageModel> ChatBotMessageModel::greeting() {
  return make(MessageType::guide, localized(QStringLiteral("chat_guide_title")));
}

bool ChatBotMessageModel::decode(platform::JSONKeyedContainer& c, ChatBotMessageModel& out) {
  // Stops at the first key that fails, with the fields before it already filled, so a record is
  // usable only when this returns true.
  return c.decode(L("_id"), out._id) && c.decode(L("type"), out.type) && c.decode(L("message"), out.message) &&
         c.decode(L("date"), out.date) && c.decode(L("isLoading"), out.isLoading);
}

void ChatBotMessageModel::write(platform::JSONWriter& w) const {
  w.beginObject();
  w.key(L("_id"));
  w.value(_id);
  w.key(L("type"));
  w.value(rawValue(type));
  w.key(L("message"));
  w.value(message);
  w.key(L("date"));
  w.value(date);
  w.key(L("isLoading"));
  w.value(isLoading);
  w.endObject();
}
