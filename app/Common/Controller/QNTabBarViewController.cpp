#include "Common/Controller/QNTabBarViewController.h"

#include "Common/Controller/QNUIViewController.h"
#include "Core/UtilsLog.h"
#include "platform/foundation/Scheduler.h"

QNTabBarViewController::QNTabBarViewController(QObject* parent) : platform::TabBarController(parent) {}

QNTabBarViewController::~QNTabBarViewController() {
  const qint64 now = platform::Scheduler::shared().wallClockMs();
  UtilsLog::log("alive", "session", {{"name", className()}, {"duration", QString::number(now - mCreateTime)}});
}

void QNTabBarViewController::viewDidLoad() {
  platform::TabBarController::viewDidLoad();
  mCreateTime = platform::Scheduler::shared().wallClockMs();
  UtilsLog::log("alive", "launch", {{"launch", "session"}, {"name", className()}});
}

void QNTabBarViewController::viewWillDisappear(bool animated) {
  platform::TabBarController::viewWillDisappear(animated);
  QNUIViewController::requestLogUpload();
}
