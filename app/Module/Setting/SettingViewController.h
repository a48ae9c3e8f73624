#pragma once
// The settings screen. Until the settings of the history-and-settings work exist, a titled
// screen with its back button, so that the customize page's settings button leads somewhere.

#include "Common/Controller/ZTBaseViewController.h"

namespace platform {
class Button;
}

class SettingViewController : public ZTBaseViewController {
  Q_OBJECT
 public:
  explicit SettingViewController(QObject* parent = nullptr) : ZTBaseViewController(parent) {}
  platform::Button* titleButton() const { return titleButton_; }

 protected:
  void viewDidLoad() override;
  void viewDidLayoutSubviews() override;

 private:
  platform::Button* titleButton_ = nullptr;
};
