#pragma once
// The consent flow: consent information, the consent form when required, the start of
// the mediation service when advertisements may be requested, then the tracking prompt.

class UMPMgr {
 public:
  static UMPMgr& shared();
  void start();
};
