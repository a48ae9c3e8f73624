#pragma once
// The payload of a job-creation reply.

#include <QString>

#include <optional>

#include "platform/foundation/JSONDecoder.h"

struct ArtTask {
  std::optional<QString> task_id;  // the created job; status queries send it back

  static bool decode(platform::JSONKeyedContainer& c, ArtTask& out) {
    return c.decodeIfPresent(QLatin1StringView("task_id"), out.task_id);
  }
};
