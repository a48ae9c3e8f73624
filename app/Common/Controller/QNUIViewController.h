#pragma once
// The in-house base of the application's screens: logs a screen's life as two "alive"
// events ("launch" when its view loads, "session" with its lifetime when it is destroyed)
// and pushes the event log to the server at each screen change.

#include <QtGlobal>

#include <functional>

#include "platform/ui/ViewController.h"

class QNUIViewController : public platform::ViewController {
  Q_OBJECT
 public:
  explicit QNUIViewController(QObject* parent = nullptr);
  ~QNUIViewController() override;

  // Milliseconds since 1970 when the view was loaded; 0 until then.
  qint64 mCreateTime = 0;

  // Asks the event log for an upload. Tests can take the requests instead (an empty
  // function gives them back to the event log).
  static void requestLogUpload();
  static void setLogUploaderForTesting(std::function<void()> uploader);

 protected:
  void viewDidLoad() override;
  void viewWillDisappear(bool animated) override;
};
