#pragma once
// Puts the first screen in the window: the splash screen once the first-run guide has been
// finished, else the guide; both inside the navigation controller.

#include <QPointer>

#include "platform/ui/Application.h"
#include "platform/ui/Window.h"

class SceneDelegate : public platform::SceneDelegate {
 public:
  ~SceneDelegate() override;
  void willConnect(platform::Scene& scene) override;
  platform::Window* window() const { return window_; }

  // Whether the first screen is the first-run guide (else the splash screen).
  static bool opensWithGuide();
  // Starts the first screen's costly pictures on a worker thread, for a launch to call
  // before the application delegate sets up.
  static void prefetchFirstScreen();

 private:
  QPointer<platform::Window> window_;
};
