#pragma once
// The initialisation sequencer: waits for the advertising service and a configuration.

class QNInitMgr {
 public:
  static QNInitMgr& shared();
  void startInit();
  bool mIsInitComplete = false;
  bool mIsLoading = false;
};
