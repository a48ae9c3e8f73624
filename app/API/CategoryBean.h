#pragma once
// One category of the template catalogue. An empty "items" list and no "items" at all are
// kept apart.

#include <QList>
#include <QString>

#include <optional>

#include "API/ArtItemBean.h"
#include "platform/foundation/JSONDecoder.h"

struct CategoryBean {
  std::optional<QString> id;
  std::optional<QString> title;
  std::optional<QList<ArtItemBean>> items;

  static bool decode(platform::JSONKeyedContainer& c, CategoryBean& out) {
    return c.decodeIfPresent(QLatin1StringView("id"), out.id) &&
           c.decodeIfPresent(QLatin1StringView("title"), out.title) &&
           c.decodeIfPresent(QLatin1StringView("items"), out.items);
  }
};
