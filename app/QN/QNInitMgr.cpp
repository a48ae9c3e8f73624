#include "QN/QNInitMgr.h"

#include "QN/QNConfigMgr.h"

// Minimal body until the sequencer lands: it asks for the configuration once.
QNInitMgr& QNInitMgr::shared() {
  static QNInitMgr mgr;
  return mgr;
}

void QNInitMgr::startInit() {
  if (mIsLoading || mIsInitComplete) return;
  mIsLoading = true;
  QNConfigMgr::shared().requestConfig(0, !QNConfigMgr::shared().mIsConfigLoaded,
                                      QNConfigMgr::shared().mIsConfigLoaded ? "initttt" : "");
  mIsLoading = false;
  mIsInitComplete = true;
}
