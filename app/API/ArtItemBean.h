#pragma once
// One template of the catalogue. The favourites and history stores also build these from
// their own records, so the four fields can be given directly.

#include <QString>

#include <optional>

#include "platform/foundation/JSONDecoder.h"

struct ArtItemBean {
  std::optional<qint64> id;          // sent as "template_id" when a face swap is created from it
  std::optional<QString> cover_url;  // shown in the template feed
  std::optional<QString> image_url;  // shown on the template face-swap screen
  std::optional<QString> categoryID;

  static bool decode(platform::JSONKeyedContainer& c, ArtItemBean& out) {
    return c.decodeIfPresent(QLatin1StringView("id"), out.id) &&
           c.decodeIfPresent(QLatin1StringView("cover_url"), out.cover_url) &&
           c.decodeIfPresent(QLatin1StringView("image_url"), out.image_url) &&
           c.decodeIfPresent(QLatin1StringView("categoryID"), out.categoryID);
  }
};
