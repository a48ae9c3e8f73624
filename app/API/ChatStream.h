#pragma once
// One block of a streamed chat answer, decoded on its own (not inside BaseBean).

#include <QString>

#include <optional>

#include "platform/foundation/JSONDecoder.h"

struct ChatStream {
  std::optional<qint64> code;   // not tested by the chat
  std::optional<QString> data;  // the next piece of the answer

  static bool decode(platform::JSONKeyedContainer& c, ChatStream& out) {
    return c.decodeIfPresent(QLatin1StringView("code"), out.code) &&
           c.decodeIfPresent(QLatin1StringView("data"), out.data);
  }
};
