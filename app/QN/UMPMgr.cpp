#include "QN/UMPMgr.h"

#include "Core/UtilsLog.h"
#include "QN/QNMediationMgr.h"
#include "platform/services/Consent.h"

UMPMgr& UMPMgr::shared() {
  static UMPMgr mgr;
  return mgr;
}

void UMPMgr::start() {
  UtilsLog::log("ump", "start", {});
  platform::Consent& consent = platform::Consent::shared();
  // The consent flow reaches only process-wide managers: bound to nothing.
  consent.requestInfoUpdate(nullptr, [](bool) {
    platform::Consent::shared().loadAndPresentIfRequired(nullptr, [](bool) {
      if (platform::Consent::shared().canRequestAds()) QNMediationMgr::shared().initSdk();
      platform::TrackingAuthorization::shared().requestAuthorization(nullptr,
                                                                      [](platform::TrackingAuthorization::Status) {});
    });
  });
}
