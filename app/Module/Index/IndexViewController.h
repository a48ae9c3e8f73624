#pragma once
// The main screen. Its pages come with the home feed; until then a title above the tab bar.

#include "Common/Controller/ZTBaseViewController.h"

class IndexTabBarView;

class IndexViewController : public ZTBaseViewController {
 public:
  IndexTabBarView* tabBarView() const { return tabBarView_; }

 protected:
  void viewDidLoad() override;

 private:
  IndexTabBarView* tabBarView_ = nullptr;
};
