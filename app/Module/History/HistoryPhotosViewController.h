#pragma once
// The history screen behind the settings' history row. Until the history pages exist, a
// titled screen with its back button.

#include "Common/Controller/ZTBaseViewController.h"

namespace platform {
class Button;
}

class HistoryPhotosViewController : public ZTBaseViewController {
  Q_OBJECT
 public:
  explicit HistoryPhotosViewController(QObject* parent = nullptr);
  ~HistoryPhotosViewController() override;
  platform::Button* titleButton() const { return titleButton_; }

 protected:
  void viewDidLoad() override;
  void viewDidLayoutSubviews() override;

 private:
  platform::Button* titleButton_ = nullptr;
};
