#include "QN/AppConfigMgr.h"

// Minimal body until the application settings land.
AppConfigMgr& AppConfigMgr::shared() {
  static AppConfigMgr mgr;
  return mgr;
}

void AppConfigMgr::load() {}
