#pragma once
// The all-categories screen, at its least: the title button back to the main screen and the
// name of the category it was opened on. The pager of every category comes with its own
// work; the main screen already opens it from each section's "all" button.

#include "Common/Controller/ZTBaseViewController.h"

class QLabel;
namespace platform {
class Button;
}

class AllCategoryViewController : public ZTBaseViewController {
  Q_OBJECT
 public:
  explicit AllCategoryViewController(QObject* parent = nullptr) : ZTBaseViewController(parent) {}

  // The category shown first, an index into the main screen's list; set before the push.
  int selectIndex = 0;

  platform::Button* titleButton() const { return titleButton_; }
  QLabel* categoryLabel() const { return categoryLabel_; }

 protected:
  void viewDidLoad() override;
  void viewDidLayoutSubviews() override;

 private:
  platform::Button* titleButton_ = nullptr;
  QLabel* categoryLabel_ = nullptr;
};
