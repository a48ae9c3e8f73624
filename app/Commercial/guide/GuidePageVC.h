#pragma once
// The first-run guide: the welcome page, then the video carousel, with a no-network notice
// over them while the welcome page shows. Finishing the carousel stores "hasShowGuide" and
// makes the main screen the window's root.

#include <QPointer>

#include <memory>

#include "Commercial/guide/BtnListner.h"
#include "Common/Controller/QNSplashUIViewController.h"
#include "platform/ui/OwnedUntilParented.h"

class Guide1View;
class Guide2View;
class NetWorkView;
class NetworkMonitor;

class GuidePageVC : public QNSplashUIViewController, public BtnListner {
  Q_OBJECT
 public:
  explicit GuidePageVC(QObject* parent = nullptr);
  ~GuidePageVC() override;

  // Made with the screen, owned by its view once it loads.
  platform::OwnedUntilParented<Guide1View> contentView1;
  platform::OwnedUntilParented<Guide2View> contentView2;
  platform::OwnedUntilParented<NetWorkView> netWorkView;
  std::shared_ptr<NetworkMonitor> netWorkListener;

  void onBtnClick(const QString& type, bool isEnd) override;
  // Every path update: an unusable path shows the notice for a while.
  void onNetworkUpdate(bool satisfied);
  // The application became active (true) or resigned (false): the welcome page counts,
  // plays and ticks only while active.
  void onActiveStatusChange(bool active);
  bool hasFinished() const { return finished_; }

 protected:
  void viewDidLoad() override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void layoutPages();
  bool finished_ = false;
};
