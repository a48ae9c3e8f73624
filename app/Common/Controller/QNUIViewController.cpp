/*
 * Reports a screen's loading and destruction to QNAliveLog, with mCreateTime carrying the start
 * from one to the other, and asks for an upload at loading, disappearing and destruction. Those
 * requests go through requestLogUpload(), where a test's function can take the place of QNLog.
 */
#include "Common/Controller/QNUIViewController.h"

#include "Common/Controller/QNAliveLog.h"
#include "Core/QNLog.h"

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
  // while the object is whole.
  QNAliveLog::logSession(className(), mCreateTime);
  // Comes after logSession(), so that the session event is already logged when the upload is
  // requested.
  requestLogUpload();
}

void QNUIViewController::viewDidLoad() {
  platform::ViewController::viewDidLoad();
  mCreateTime = QNAliveLog::logLaunch(className());
  requestLogUpload();
}

void QNUIViewController::viewWillDisappear(bool animated) {
  platform::ViewController::viewWillDisappear(animated);
  requestLogUpload();
}
