#include "SceneDelegate.h"

#include "Commercial/SplashVC.h"
#include "Commercial/SplashView.h"
#include "Commercial/guide/GuidePageVC.h"
#include "Commercial/guide/View/Guide1View.h"
#include "Commercial/guide/View/FaceSwapGuideUIView.h"
#include "Common/Controller/ZTNavgationViewController.h"
#include "Core/UtilsKV.h"
#include "platform/media/VectorAnimationView.h"
#include "platform/media/VideoPlayer.h"
#include "platform/ui/FirstPaint.h"
#include "platform/ui/ImageView.h"

namespace {

// What the first screen shows from its first picture on, for a launch measurement that
// watches for it (see FirstPaint.h). The welcome page shows its clip at once; the overlay
// over it fades in later. The clip's first paint may wait a moment for its poster: the test
// waits the same moment, so a paint that shows the poster it waited for counts.
void expectFirstContent(GuidePageVC* guide) {
  if (platform::VideoPlayerView* clip = guide->contentView1 ? guide->contentView1->mPlayerLayer.data() : nullptr)
    platform::expectFirstContent(clip, [clip] {
      clip->readyFirstPaint();
      return !clip->frameRect().isEmpty();
    });
}

// The splash screen: the launch picture with the logo over it.
void expectFirstContent(SplashVC* splash) {
  SplashView* view = splash->splashUIView;
  if (!view) return;
  platform::ImageView* picture = view->launchImageView();
  platform::VectorAnimationView* logo = view->logoAnimationView();
  platform::expectFirstContent(picture, [picture] { return !picture->image().isNull(); });
  platform::expectFirstContent(logo, [logo] { return !logo->animationRect().isEmpty(); });
}

}  // namespace

SceneDelegate::~SceneDelegate() {
  if (window_) window_->deleteLater();
}

bool SceneDelegate::opensWithGuide() { return !UtilsStore::getBool("hasShowGuide", false); }

void SceneDelegate::prefetchFirstScreen() {
  if (opensWithGuide()) {
    Guide1View::prefetchPoster();
    FaceSwapGuideUIView::prefetchAnimation();
  } else
    SplashView::prefetchLaunchPictures();
}

void SceneDelegate::willConnect(platform::Scene& scene) {
  if (!scene.isWindowScene()) return;
  auto* window = new platform::Window();
  scene.addWindow(window);
  platform::ViewController* first = nullptr;
  if (opensWithGuide()) {
    auto* guide = new GuidePageVC();
    expectFirstContent(guide);
    first = guide;
  } else {
    auto* splash = new SplashVC();
    expectFirstContent(splash);
    first = splash;
  }
  window->setRootViewController(new ZTNavgationViewController(first));
  window_ = window;
  window->makeKeyAndVisible();
}
