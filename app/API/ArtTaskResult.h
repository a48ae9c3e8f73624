#pragma once
// The payload of a job-status reply.

#include <QString>

#include <optional>

#include "platform/foundation/JSONDecoder.h"

struct ArtTaskResult {
  std::optional<qint64> task_status;  // 0 while the job runs
  std::optional<QString> file_url;    // the finished picture

  static bool decode(platform::JSONKeyedContainer& c, ArtTaskResult& out) {
    return c.decodeIfPresent(QLatin1StringView("task_status"), out.task_status) &&
           c.decodeIfPresent(QLatin1StringView("file_url"), out.file_url);
  }
};
