/*
 * Lets code follow ads through callbacks, either by implementing the abstract interface or by
 * setting closures on the ready-made listener, whose overrides forward to them. Apart from the
 * initialisation call, each operation carries the MediationInfo of the ad concerned, and the two
 * failures add a code and a message.
 */
#pragma once
// The advertising listener: eight operations, in this order.

#include <QString>

#include <functional>

#include "QN/MediationTypes.h"

class IQNMediationMgrListener {
 public:
  virtual ~IQNMediationMgrListener() = default;
  virtual void onInitComplete() = 0;
  virtual void onAdLoaded(const MediationInfo& info) = 0;
  // A load that BaseAdListener gives up on arrives with code -1 and the message "time out".
  virtual void onAdLoadFailed(const MediationInfo& info, int code, const QString& message) = 0;
  virtual void onAdShowFailed(const MediationInfo& info, int code, const QString& message) = 0;
  virtual void onAdImpression(const MediationInfo& info) = 0;
  virtual void onAdClicked(const MediationInfo& info) = 0;
  virtual void onAdRewarded(const MediationInfo& info) = 0;
  // BaseAdListener makes this call before it lets go of the ad's cache record.
  virtual void onAdClosed(const MediationInfo& info) = 0;
};

// A listener made of one replaceable closure per operation, each doing nothing until set.
class SimpleMediationListener : public IQNMediationMgrListener {
 public:
  // To silence an operation again, assign an empty lambda: calling an empty std::function throws
  // std::bad_function_call.
  std::function<void()> onInitCompelteDelete = [] {};
  std::function<void(const MediationInfo&)> onAdLoadedDelete = [](const MediationInfo&) {};
  std::function<void(const MediationInfo&, int, const QString&)> onAdLoadFailedDelete =
      [](const MediationInfo&, int, const QString&) {};
  std::function<void(const MediationInfo&, int, const QString&)> onAdShowFailedDelete =
      [](const MediationInfo&, int, const QString&) {};
  std::function<void(const MediationInfo&)> onAdImpressionDelete = [](const MediationInfo&) {};
  std::function<void(const MediationInfo&)> onAdClickedDelete = [](const MediationInfo&) {};
  std::function<void(const MediationInfo&)> onAdRewardedDelete = [](const MediationInfo&) {};
  std::function<void(const MediationInfo&)> onAdClosedDelete = [](const MediationInfo&) {};

  void onInitComplete() override { onInitCompelteDelete(); }
  // The info is passed on by reference, so a closure that needs it after the call should copy it.
  void onAdLoaded(const MediationInfo& i) override { onAdLoadedDelete(i); }
  void onAdLoadFailed(const MediationInfo& i, int c, const QString& m) override { onAdLoadFailedDelete(i, c, m); }
  void onAdShowFailed(const MediationInfo& i, int c, const QString& m) override { onAdShowFailedDelete(i, c, m); }
  void onAdImpression(const MediationInfo& i) override { onAdImpressionDelete(i); }
  void onAdClicked(const MediationInfo& i) override { onAdClickedDelete(i); }
  void onAdRewarded(const MediationInfo& i) override { onAdRewardedDelete(i); }
  void onAdClosed(const MediationInfo& i) override { onAdClosedDelete(i); }
};
