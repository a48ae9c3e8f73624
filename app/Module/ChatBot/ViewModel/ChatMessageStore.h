#pragma once
// The chat's file: {"messageList": [message, ...]}, oldest first, read all or nothing and
// written whole and atomically. A file that is there but does not read or decode is kept
// aside ("db.json.corrupt", or the next free number) so that no later write destroys it.

#include <QList>
#include <QString>

#include <memory>
#include <optional>

#include "Module/ChatBot/ViewModel/ChatBotMessageModel.h"

class ChatMessageStore {
 public:
  QList<std::shared_ptr<ChatBotMessageModel>> messageList;

  // The stored conversation; none when there is no file or it cannot be used.
  static std::optional<ChatMessageStore> read(const QString& path);
  // Writes the conversation over the file. False, with the reason, when it could not.
  bool write(const QString& path, QString* error) const;
};
