/*
 * Takes a new user from the welcome page to the carousel and then hands the window to the main
 * screen. Both pages report to onBtnClick, where isEnd picks the step: false swaps the pages, true
 * stores the flag and replaces the window's root. Until the swap the network monitor can flash the
 * notice over the page. Active-state changes arrive through one application-wide slot, which the
 * destructor gives back along with the monitor.
 */
#include "Commercial/guide/GuidePageVC.h"

#include <QEvent>
#include <QPalette>
#include <QPointer>

#include "Commercial/HotSplashAdVC.h"
#include "Commercial/guide/View/Guide1View.h"
#include "Commercial/guide/View/Guide2View.h"
#include "Commercial/guide/View/NetWorkView.h"
#include "Common/Controller/ZTNavgationViewController.h"
#include "Common/View/Theme.h"
#include "Core/AppStatusMgr.h"
#include "Core/NetworkMonitor.h"
#include "Core/UtilsLog.h"
#include "Core/UtilsWindow.h"
#include "Module/Index/IndexViewController.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Scheduler.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/media/VideoPlayer.h"
#include "platform/ui/ViewAnimation.h"
#include "platform/ui/Window.h"

namespace {

constexpr int kNoticeHeight = 100;
constexpr qint64 kNoticeStayMs = 2000;

// The guide's closure in the status tracker's one slot, recognisable on release.
struct GuideActiveHandler {
  // Guarded, so a handler still in the slot does nothing once the screen is gone.
  QPointer<GuidePageVC> vc;
  void operator()(bool active) const {
    if (vc) vc->onActiveStatusChange(active);
  }
};

}  // namespace

GuidePageVC::GuidePageVC(QObject* parent)
    : QNSplashUIViewController(parent),
      contentView1(new Guide1View),
      contentView2(new Guide2View),
      netWorkView(new NetWorkView),
      netWorkListener(std::make_shared<NetworkMonitor>(QStringLiteral("guide"))) {}

GuidePageVC::~GuidePageVC() {
  netWorkListener->cancel();
  std::function<void(bool)>& slot = AppStatusMgr::shared().onActiveStatusChangeDelegate;
  // Another owner may have taken the slot since, so it is emptied only if its handler points at
  // this object. The comparison still works here because a QPointer is cleared in QObject's
  // destructor, which runs after this body.
  if (const auto* handler = slot.target<GuideActiveHandler>(); handler && handler->vc == this) slot = nullptr;
  platform::NotificationCenter::defaultCenter().removeObservers(this);
}

void GuidePageVC::viewDidLoad() {
  QNSplashUIViewController::viewDidLoad();
  QWidget* v = view();
  QPalette p = v->palette();
  p.setColor(QPalette::Window, Theme::background());
  v->setPalette(p);
  v->setAutoFillBackground(true);
  contentView1->mListener = this;
  contentView2->mListener = this;
  contentView2->hide();
  platform::setViewAlpha(netWorkView, 0);
  for (QWidget* page : {static_cast<QWidget*>(contentView1), static_cast<QWidget*>(contentView2),
                        static_cast<QWidget*>(netWorkView)}) {
    page->setParent(v);
    page->raise();
  }
  // setParent leaves a widget hidden, so the pages to be seen are shown again. The carousel stays
  // hidden, which onBtnClick reads as the welcome page not having been left yet.
  contentView1->show();
  netWorkView->show();
  layoutPages();
  v->installEventFilter(this);

  netWorkListener->start([screen = platform::BoundContext(this), this](bool satisfied) {
    // On the monitor's queue: the notice is the main thread's.
    platform::Dispatch::mainOrNow(screen, [this, satisfied] { onNetworkUpdate(satisfied); });
  });
  // The welcome page starts its clip and clock in its constructor, so an application that is
  // already inactive has to pause them here instead of at the next change.
  if (!AppStatusMgr::shared().isActiveStatus) onActiveStatusChange(false);
  AppStatusMgr::shared().onActiveStatusChangeDelegate = GuideActiveHandler{this};
}

bool GuidePageVC::eventFilter(QObject* watched, QEvent* event) {
  if (watched == viewIfLoaded() && event->type() == QEvent::Resize) layoutPages();
  return QNSplashUIViewController::eventFilter(watched, event);
}

void GuidePageVC::layoutPages() {
  QWidget* v = viewIfLoaded();
  if (!v) return;
  contentView1->setGeometry(v->rect());
  contentView2->setGeometry(v->rect());
  netWorkView->setGeometry(0, 0, v->width(), std::max(kNoticeHeight, NetWorkView::kBoxBottom));
}

// A usable path does not take the notice down. It leaves by itself: 0.5 s fading in, 2 s at full
// strength and 0.5 s fading out, about 3 s in all.
void GuidePageVC::onNetworkUpdate(bool satisfied) {
  if (satisfied) return;
  QPointer<NetWorkView> notice(netWorkView);
  platform::ViewAnimation::animate(
      0.5, [notice] { if (notice) platform::setViewAlpha(notice, 1); },
      [notice](bool) {
        platform::Dispatch::after(notice.data(), kNoticeStayMs, [notice] {
          platform::ViewAnimation::animate(0.5, [notice] { if (notice) platform::setViewAlpha(notice, 0); });
        });
      });
}

void GuidePageVC::onActiveStatusChange(bool active) {
  Guide1View* page = contentView1;
  if (!page) return;
  // Changed before the timer is touched, so that a tick set off by fireNow sees the new value.
  page->isPause = !active;
  if (platform::VideoPlayer* player = page->avPlayer()) active ? player->play() : player->pause();
  if (page->mTimer) active ? page->mTimer->fireNow() : page->mTimer->suspend();
}

void GuidePageVC::onBtnClick(const QString& type, bool isEnd) {
  if (!contentView1 || !contentView2) return;
  if (!isEnd) {
    if (!contentView2->isHidden()) return;  // the welcome page has already been left
    UtilsLog::log("welcome", "button_click", {{"type", type}});
    platform::NotificationCenter::defaultCenter().removeObservers(this);
    contentView1->hide();
    contentView1->stop();
    netWorkListener->cancel();
    UtilsLog::log("guide", "show", {});
    contentView2->show();
    contentView2->startToPlay = true;
    contentView2->mCollectionView()->reloadData();
    return;
  }
  if (finished_) return;
  // Latched first, so a second report cannot store, log and replace the root again.
  finished_ = true;
  if (contentView2->countTimer) contentView2->countTimer->invalidate();
  platform::UserDefaults& defaults = platform::UserDefaults::standard();
  defaults.set(QStringLiteral("hasShowGuide"), true);
  defaults.synchronize();
  UtilsLog::log("guide", "button_click", {{"type", type}});
  if (platform::Window* window = currentWindow())
    window->setRootViewController(new ZTNavgationViewController(HotSplashAdVC::makeMainScreen()));
}
