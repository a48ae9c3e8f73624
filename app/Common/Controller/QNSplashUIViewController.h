#pragma once
// The base of the splash screen and the first-run guide: logs the launch events, sends the
// complete-registration events, and follows the initialisation sequencer until it has
// finished.

#include "Common/Controller/QNUIViewController.h"
#include "QN/IQNInitMgrListener.h"

class QNConfigMgr;
class QNConversionMgr;
class QNInitMgr;

class QNSplashUIViewController : public QNUIViewController, public IQNInitMgrListener {
  Q_OBJECT
 public:
  explicit QNSplashUIViewController(QObject* parent = nullptr);
  ~QNSplashUIViewController() override;

  // The sequencer has finished: stop listening. Nothing else happens here; the screens
  // follow the advertising and configuration state through their own listeners.
  void onInitComplete() override;

  QNConfigMgr* configMgr;
  QNConversionMgr* conversionMgr;
  QNInitMgr* initMgr;

 protected:
  void viewDidLoad() override;
  void viewWillDisappear(bool animated) override;
};
