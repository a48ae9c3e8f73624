#include "SceneDelegate.h"

#include "Commercial/SplashVC.h"
#include "Commercial/guide/GuidePageVC.h"
#include "Common/Controller/ZTNavgationViewController.h"
#include "Core/UtilsKV.h"

SceneDelegate::~SceneDelegate() {
  if (window_) window_->deleteLater();
}

void SceneDelegate::willConnect(platform::Scene& scene) {
  if (!scene.isWindowScene()) return;
  auto* window = new platform::Window();
  scene.addWindow(window);
  platform::ViewController* first = nullptr;
  if (UtilsStore::getBool("hasShowGuide", false))
    first = new SplashVC();
  else
    first = new GuidePageVC();
  window->setRootViewController(new ZTNavgationViewController(first));
  window_ = window;
  window->makeKeyAndVisible();
}
