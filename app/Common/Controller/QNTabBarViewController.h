#pragma once
// The in-house base of tab-bar screens: the same two "alive" events as QNUIViewController,
// with a log upload only when its view is about to disappear.

#include <QtGlobal>

#include "platform/ui/TabBarController.h"

class QNTabBarViewController : public platform::TabBarController {
  Q_OBJECT
 public:
  explicit QNTabBarViewController(QObject* parent = nullptr);
  ~QNTabBarViewController() override;

  // Milliseconds since 1970 when the view was loaded; 0 until then.
  qint64 mCreateTime = 0;

 protected:
  void viewDidLoad() override;
  void viewWillDisappear(bool animated) override;
};
