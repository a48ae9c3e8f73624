#pragma once
// The first-run guide: a welcome page with a continue button; finishing it stores
// "hasShowGuide" and opens the main screen.

#include "Common/Controller/QNSplashUIViewController.h"

class GuidePageVC : public QNSplashUIViewController {
 public:
  void finishGuide();

 protected:
  void viewDidLoad() override;

 private:
  bool finished_ = false;
};
