#pragma once
// The outer object of every job-service reply: a result code and the payload. The code is
// not interpreted here; the request layer and job creation each have their own rule.

#include <optional>

#include "platform/foundation/JSONDecoder.h"

template <platform::JSONDecodable T>
struct BaseBean {
  std::optional<qint64> code;
  std::optional<T> data;

  static bool decode(platform::JSONKeyedContainer& c, BaseBean& out) {
    return c.decodeIfPresent(QLatin1StringView("code"), out.code) &&
           c.decodeIfPresent(QLatin1StringView("data"), out.data);
  }
};
