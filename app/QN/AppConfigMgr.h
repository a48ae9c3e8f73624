#pragma once
// The typed application settings from the remote configuration.

class AppConfigMgr {
 public:
  static AppConfigMgr& shared();
  void load();
};
