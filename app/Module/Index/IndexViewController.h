#pragma once
// The main screen. An empty placeholder until the home feed is built.

#include "Common/Controller/ZTBaseViewController.h"

class IndexViewController : public ZTBaseViewController {
 protected:
  void viewDidLoad() override;
};
