#pragma once
// One tool of the tool list. All three members are required: a tool without its demo
// video makes the whole list unreadable.

#include <QString>

#include "platform/foundation/JSONDecoder.h"

struct VorlixTool {
  QString id;    // "baby_face_generator" and "ai_age_changer" run here; others are coming soon
  QString name;  // as shown
  QString demo;  // address of the demonstration video

  static bool decode(platform::JSONKeyedContainer& c, VorlixTool& out) {
    return c.decode(QLatin1StringView("id"), out.id) && c.decode(QLatin1StringView("name"), out.name) &&
           c.decode(QLatin1StringView("demo"), out.demo);
  }
};
