/*
 * Sets the flag before calling the delegate, so a callback that reads the shared object sees the
 * new state.
 */
#include "Core/AppStatusMgr.h"

AppStatusMgr& AppStatusMgr::shared() {
  static AppStatusMgr mgr;
  return mgr;
}

void AppStatusMgr::becomeActive() {
  isActiveStatus = true;
  if (onActiveStatusChangeDelegate) onActiveStatusChangeDelegate(true);
}

void AppStatusMgr::becomeNoActive() {
  isActiveStatus = false;
  if (onActiveStatusChangeDelegate) onActiveStatusChangeDelegate(false);
}
