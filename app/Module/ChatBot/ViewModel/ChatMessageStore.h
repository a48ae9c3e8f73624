#pragma once
// The chat's file: {"messageList": [message, ...]}, oldest first, written whole and
// atomically. A file that is there but cannot be read is kept aside ("db.json.corrupt", or
// the next free number) so that no later write destroys it; a message that does not decode
// is skipped, the others are kept, and a copy of the file is kept aside.

#include <QList>
#include <QString>

#include <memory>
#include <optional>

#include "Module/ChatBot/ViewModel/ChatBotMessageModel.h"

class ChatMessageStore {
 public:
  QList<std::shared_ptr<ChatBotMessageModel>> messageList;
  // Messages were skipped and a copy of the file kept: the file should be written again
  // with what loaded, so that they are not kept aside again at every start.
  bool rewrite = false;

  // The stored conversation; none when there is no file or it cannot be read. A file of
  // which not one message decodes gives the greeting alone.
  static std::optional<ChatMessageStore> read(const QString& path);
  // Writes the conversation over the file. False, with the reason, when it could not.
  bool write(const QString& path, QString* error) const;
};
