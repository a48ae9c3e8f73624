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

 private:
  QPointer<platform::Window> window_;
};
