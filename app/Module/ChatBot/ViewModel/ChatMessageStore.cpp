#include "Module/ChatBot/ViewModel/ChatMessageStore.h"

#include "Common/Utils/StoreFile.h"

namespace {
constexpr QLatin1StringView kMessageList{"messageList"};
constexpr const char* kOwner = "ChatBotViewModel";
}  // namespace

std::optional<ChatMessageStore> ChatMessageStore::read(const QString& path) {
  std::optional<QList<std::shared_ptr<ChatBotMessageModel>>> list =
      StoreFile(path).loadWholeList<ChatBotMessageModel>(kMessageList, kOwner);
  if (!list) return std::nullopt;
  return ChatMessageStore{std::move(*list)};
}

bool ChatMessageStore::write(const QString& path, QString* error) const {
  return StoreFile(path).writeList(messageList, kMessageList, error);
}
