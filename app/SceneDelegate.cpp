#include "SceneDelegate.h"

#include "Commercial/SplashVC.h"
#include "Commercial/SplashView.h"
#include "Commercial/guide/GuidePageVC.h"
#include "Commercial/guide/View/FaceSwapGuideUIView.h"
#include "Common/Controller/ZTNavgationViewController.h"
#include "Core/UtilsKV.h"

SceneDelegate::~SceneDelegate() {
  if (window_) window_->deleteLater();
}

bool SceneDelegate::opensWithGuide() { return !UtilsStore::getBool("hasShowGuide", false); }

void SceneDelegate::prefetchFirstScreen() {
  if (opensWithGuide())
    FaceSwapGuideUIView::prefetchAnimation();
  else
    SplashView::prefetchLaunchPictures();
}

void SceneDelegate::willConnect(platform::Scene& scene) {
  if (!scene.isWindowScene()) return;
  auto* window = new platform::Window();
  scene.addWindow(window);
  platform::ViewController* first = nullptr;
  if (opensWithGuide())
    first = new GuidePageVC();
  else
    first = new SplashVC();
  window->setRootViewController(new ZTNavgationViewController(first));
  window_ = window;
  window->makeKeyAndVisible();
}
