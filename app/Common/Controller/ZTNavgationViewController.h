#pragma once
// The application's navigation controller: the window's root and the container of screens
// presented modally. Everything passes through to the platform's; only the status bar is
// light.

#include "platform/ui/NavigationController.h"

class ZTNavgationViewController : public platform::NavigationController {
  Q_OBJECT
 public:
  explicit ZTNavgationViewController(platform::ViewController* root = nullptr, QObject* parent = nullptr);

  platform::StatusBarStyle preferredStatusBarStyle() const override;
};
