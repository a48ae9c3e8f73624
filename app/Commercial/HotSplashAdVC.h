#pragma once
// The app-open advertisement of a warm start: the splash screen's look over the main
// screen, showing "page_ad_splash" when one is ready or loads within the splash time, then
// dismissing itself.

#include <QPointer>

#include <memory>

#include "QN/IQNMediationMgrListener.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/OwnedUntilParented.h"

class IndexViewController;
class SplashView;

class HotSplashAdVC : public platform::ViewController {
  Q_OBJECT
 public:
  explicit HotSplashAdVC(QObject* parent = nullptr);
  ~HotSplashAdVC() override;

  // The main screen as a launch opens it, with this screen as its warm-start screen.
  static IndexViewController* makeMainScreen();

  platform::OwnedUntilParented<SplashView> contentView;  // the view, once loaded
  std::unique_ptr<SimpleMediationListener> mAdListener;

  void setupAdListener();
  // Dismisses the screen, not animated; once.
  void dismissScreen();
  bool hasDismissed() const { return dismissed_; }
  SimpleMediationListener* adListener() const { return mAdListener.get(); }
  // Whether an advertisement was put on screen by this screen.
  bool isShowingAd() const { return showingAd_; }

 protected:
  void loadView() override;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;

 private:
  // The advertisement is on screen: the clock runs out with no action, the close ends it.
  void adShown();
  bool dismissed_ = false;
  bool showingAd_ = false;
};
