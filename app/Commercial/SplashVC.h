#pragma once
// The cold-start splash screen: a progress bar for at most the splash time, then the main
// screen.

#include <QPointer>

#include "Common/Controller/QNSplashUIViewController.h"

class QProgressBar;

class SplashVC : public QNSplashUIViewController {
 public:
  static constexpr qint64 kDefaultSplashTimeoutMs = 8000;
  // Goes on to the main screen (once).
  void goNext();
  bool hasGoneNext() const { return wentNext_; }

 protected:
  void viewDidLoad() override;
  void viewDidAppear(bool animated) override;

 private:
  QPointer<QProgressBar> progress_;
  bool started_ = false;
  bool wentNext_ = false;
};
