#pragma once
// The payload of the tool-list reply; "lists" is required.

#include <QList>

#include "API/VorlixTool.h"
#include "platform/foundation/JSONDecoder.h"

struct VorlixTools {
  QList<VorlixTool> lists;  // in the service's order

  static bool decode(platform::JSONKeyedContainer& c, VorlixTools& out) {
    return c.decode(QLatin1StringView("lists"), out.lists);
  }
};
