/*
 * Brackets a tab-bar screen's life: viewDidLoad() stores the moment logLaunch() returns, and the
 * destructor hands it to logSession(). The upload request is borrowed from QNUIViewController,
 * which is not a base of this class.
 */
#include "Common/Controller/QNTabBarViewController.h"

#include "Common/Controller/QNAliveLog.h"
#include "Common/Controller/QNUIViewController.h"

QNTabBarViewController::QNTabBarViewController(QObject* parent) : platform::TabBarController(parent) {}

QNTabBarViewController::~QNTabBarViewController() { QNAliveLog::logSession(className(), mCreateTime); }

void QNTabBarViewController::viewDidLoad() {
  platform::TabBarController::viewDidLoad();
  mCreateTime = QNAliveLog::logLaunch(className());
}

void QNTabBarViewController::viewWillDisappear(bool animated) {
  platform::TabBarController::viewWillDisappear(animated);
  QNUIViewController::requestLogUpload();
}
