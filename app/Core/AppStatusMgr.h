#pragma once
// Whether the application is active, and one interested party told of each change.

#include <functional>

class AppStatusMgr {
 public:
  static AppStatusMgr& shared();
  bool isActiveStatus = true;
  std::function<void(bool)> onActiveStatusChangeDelegate;
  void becomeActive();
  void becomeNoActive();
};
