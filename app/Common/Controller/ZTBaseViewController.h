#pragma once
// The base of the application's pushed screens: light status bar, no navigation bar, the
// shared background, and the back swipe enabled exactly when there is a screen to go
// back to.

#include "Common/Controller/QNUIViewController.h"

class ZTBaseViewController : public QNUIViewController {
  Q_OBJECT
 public:
  explicit ZTBaseViewController(QObject* parent = nullptr);
  ~ZTBaseViewController() override;

  platform::StatusBarStyle preferredStatusBarStyle() const override;
  // Whether the screen gets the shared background; a screen that draws its own says no.
  virtual bool showsBackgroundImage() const { return true; }
  // As the back-swipe gesture's delegate: asked before a swipe begins on this screen.
  virtual bool gestureRecognizerShouldBegin() { return true; }

 protected:
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;
};
