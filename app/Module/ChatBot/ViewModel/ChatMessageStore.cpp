#include "Module/ChatBot/ViewModel/ChatMessageStore.h"

#include "Common/Utils/StoreFile.h"

namespace {
constexpr QLatin1StringView kMessageList{"messageList"};
constexpr const char* kOwner = "ChatBotViewModel";
}  // namespace

std::optional<ChatMessageStore> ChatMessageStore::read(const QString& path) {
  StoreFile::Loaded<ChatBotMessageModel> loaded = StoreFile(path).loadList<ChatBotMessageModel>(kMessageList, kOwner);
  if (!loaded.read) return std::nullopt;
  // Not one good message: the conversation starts with the greeting, as with no file (a
  // stored empty list is another thing: an empty conversation).
  if (loaded.records.isEmpty() && loaded.skipped > 0) loaded.records = {ChatBotMessageModel::greeting()};
  return ChatMessageStore{std::move(loaded.records), loaded.rewrite};
}

bool ChatMessageStore::write(const QString& path, QString* error) const {
  return StoreFile(path).writeList(messageList, kMessageList, error);
}
