#pragma once
// The main screen's tool page, at its least: its title and one entry, the age change. The
// tool list with its cards comes with its own work; until then this entry is the age-change
// screen's only road.

#include "Common/Controller/ZTBaseViewController.h"

class QLabel;
namespace platform {
class Button;
}

class AIVorlixViewController : public ZTBaseViewController {
  Q_OBJECT
 public:
  explicit AIVorlixViewController(QObject* parent = nullptr) : ZTBaseViewController(parent) {}

  QLabel* titleLabel() const { return titleLabel_; }
  platform::Button* ageChangerButton() const { return ageChangerButton_; }

  // Pushes the age-change screen on the main screen's stack.
  void openAgeChanger();

 protected:
  void viewDidLoad() override;
  void viewDidLayoutSubviews() override;

 private:
  QLabel* titleLabel_ = nullptr;
  platform::Button* ageChangerButton_ = nullptr;
};
