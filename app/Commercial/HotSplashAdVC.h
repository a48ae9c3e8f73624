#pragma once
// The warm-start advertisement screen, at its least: presented by the main screen after a
// long stay in the background, it shows the ready app-open advertisement and goes when that
// closes; with none ready it goes as soon as it has appeared. Waiting for a load within the
// splash time comes with the splash screen's own work.

#include <memory>

#include "platform/ui/ViewController.h"

class SimpleMediationListener;

class HotSplashAdVC : public platform::ViewController {
  Q_OBJECT
 public:
  static inline const char* const kPlacement = "page_ad_splash";
  static inline const char* const kShowScene = "splash_complete";

  explicit HotSplashAdVC(QObject* parent = nullptr);
  ~HotSplashAdVC() override;

  SimpleMediationListener* adListener() const { return mAdListener.get(); }
  // Whether the advertisement was put on screen when the view loaded.
  bool isShowingAd() const { return showingAd_; }

 protected:
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;

 private:
  void setupAdListener();
  void finish();

  std::unique_ptr<SimpleMediationListener> mAdListener;
  bool showingAd_ = false;
  bool listening_ = false;
  bool finished_ = false;
};
