#pragma once
// The typed application settings of the remote configuration, each with its built-in
// default.

#include <QVariantMap>

class AppConfigBean {
 public:
  // Milliseconds in the background after which a return shows the warm-start ad screen.
  qint64 splash_control = 3000;
  // Longest wait of the splash, warm-start ad and guide screens, in milliseconds.
  double splash_timeout = 8000.0;
  // Whether the rating prompt is offered.
  bool main_score_plan = false;
  // Whether the guide shows an app-open advertisement after its welcome video.
  bool first_splash = false;

  // Maps the settings object by key name. A key that is missing, or whose value is not of
  // the field's kind (an integral number, a number, a Boolean), keeps its default.
  static AppConfigBean fromMap(const QVariantMap& map);
};
