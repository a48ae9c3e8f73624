#pragma once
// The payload of the template-catalogue reply.

#include <QList>

#include <optional>

#include "API/CategoryBean.h"
#include "platform/foundation/JSONDecoder.h"

struct ArtTemplatesData {
  std::optional<QList<CategoryBean>> lists;  // in the service's order

  static bool decode(platform::JSONKeyedContainer& c, ArtTemplatesData& out) {
    return c.decodeIfPresent(QLatin1StringView("lists"), out.lists);
  }
};
