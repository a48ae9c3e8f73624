#pragma once
// The application delegate: the service configuration and the application's own start
// work (analytics, push registration, the advertising listener and the launch-time
// advertising requests).

#include <memory>

#include "QN/IQNMediationMgrListener.h"
#include "QN/QNApplication.h"

class AppDelegate : public QNApplication {
 public:
  AppDelegate();
  ~AppDelegate() override;

  InitCofnig initConfig() override;
  void onCreate(platform::Application& app, const QVariantMap& launchOptions) override;

  // Runs the launch-time advertising requests at most once per process, once the
  // mediation service has started and a configuration is at hand.
  void requestApplicationAd();

  bool hasRequestAd = false;
  SimpleMediationListener* advertisingListener() const { return listener_.get(); }

 private:
  void registerAdvertisingListener();
  std::unique_ptr<SimpleMediationListener> listener_;
};
