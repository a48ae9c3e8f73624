#include "Common/Controller/QNUIViewController.h"

#include "Core/UtilsLog.h"
#include "QN/QNLog.h"
#include "platform/foundation/Scheduler.h"

namespace {
std::function<void()>& uploaderForTesting() {
  static std::function<void()> uploader;
  return uploader;
}
}  // namespace

void QNUIViewController::requestLogUpload() {
  if (const auto& uploader = uploaderForTesting())
    uploader();
  else
    QNLog::shared().uploadLog();
}

void QNUIViewController::setLogUploaderForTesting(std::function<void()> uploader) {
  uploaderForTesting() = std::move(uploader);
}

QNUIViewController::QNUIViewController(QObject* parent) : platform::ViewController(parent) {}

QNUIViewController::~QNUIViewController() {
  // className() still names the screen's own class here: the screen layer remembers it
  // while the object is whole. A screen never loaded counts from 0.
  const qint64 now = platform::Scheduler::shared().wallClockMs();
  UtilsLog::log("alive", "session", {{"name", className()}, {"duration", QString::number(now - mCreateTime)}});
  requestLogUpload();
}

void QNUIViewController::viewDidLoad() {
  platform::ViewController::viewDidLoad();
  mCreateTime = platform::Scheduler::shared().wallClockMs();
  UtilsLog::log("alive", "launch", {{"launch", "session"}, {"name", className()}});
  requestLogUpload();
}

void QNUIViewController::viewWillDisappear(bool animated) {
  platform::ViewController::viewWillDisappear(animated);
  requestLogUpload();
}
