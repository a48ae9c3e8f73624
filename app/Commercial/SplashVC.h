#pragma once
// The cold-start screen of every launch after the first-run guide: the launch picture and
// logo while the app-open advertisement loads, for at most the configured splash time; the
// advertisement when it comes in time; then the main screen (or the guide, if it was never
// finished) as the window's new root.

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

#include "Common/Controller/QNSplashUIViewController.h"
#include "QN/IQNMediationMgrListener.h"
#include "platform/ui/OwnedUntilParented.h"

class QNMediationMgr;
class SplashView;
namespace platform {
struct Notification;
}

class SplashVC : public QNSplashUIViewController {
  Q_OBJECT
 public:
  explicit SplashVC(QObject* parent = nullptr);
  ~SplashVC() override;

  platform::OwnedUntilParented<SplashView> splashUIView;  // made with the screen, owned by its view
  bool isInitSdkComplete = false;
  bool splashAdHasRequest = false;
  bool splashAdHasResult = false;
  QNMediationMgr* mediationMgr;
  std::unique_ptr<SimpleMediationListener> mAdListener;

  void setupAdListener();
  void requestSplashAd();
  void showSplashAd();
  // Replaces the window's root, once.
  void enterMain();
  void onRequestConfigComplete(const platform::Notification& notification);
  void onActiveStatusChange(bool active);

  bool hasEnteredMain() const { return enteredMain_; }
  // How long after the advertisement shows the main screen is made behind it.
  static constexpr int kPrepareMainAfterAdMs = 100;

 protected:
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // The clock over "splash_timeout", ending in enterMain.
  void startSplashClock();
  // Behind the shown advertisement: the main screen made and laid out at the window's size.
  void prepareMainScreen();
  bool enteredMain_ = false;
  QPointer<platform::ViewController> preparedMain_;  // a child of this screen until it enters
};
