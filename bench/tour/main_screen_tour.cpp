// The application, started as app/main.cpp starts it, with a user who follows a script: the
// child program of the main-screen benchmark. It taps and drags through its window as a
// mouse would (events sent to the window, which finds the widget under the point), and says
// on standard output where it is, so the benchmark can read what it uses from outside at
// those moments (see support/TourLines.h):
//
// --tour (a user who has finished the guide; ads close by themselves):
//   "main"                       the main screen is shown, no ad over it
//   "rest-begin"                 40 s later; nothing is touched from here...
//   "rest-end <gap> <cpu>"       ...to here, 60 s after "main"
//   "tabs <gap> <cpu>"           taps through the tabs, each followed for 1.5 s
//   "refresh <gap> <cpu> <ms>"   the AI Tools list pulled down, to 1 s after it settled
//   "visited"                    every tab, the chat, every category, back home, 5 s later
//   "done"
// --second-launch (the home an earlier --tour left):
//   "main"                       the main screen is shown, no ad over it
//   "covers <gap> <cpu> <gap> <cpu>"  the covers on screen and the banner show pictures; a
//                                probe from the first paint, and one from "main"
//   "done"
// A probe is a 1 ms timer on the main thread (support/MainThreadProbe.h): its longest gap,
// and the most main-thread CPU inside one gap, in milliseconds. A step that does not come
// in time says "failed <what>" and the program ends.

#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

#include "AppDelegate.h"
#include "Common/View/IndexTabBarView.h"
#include "Common/View/TabBarItemButton.h"
#include "Core/UtilsHttp.h"
#include "Module/AllCategory/AllCategoryViewController.h"
#include "Module/ChatBot/ChatBotViewController.h"
#include "Module/Index/IndexViewController.h"
#include "Module/Index/view/HomeHeaderView.h"
#include "Module/Index/view/HomeImageItem.h"
#include "Module/Index/view/HomeSectionHeaderView.h"
#include "Module/Vorlix/AIVorlixViewController.h"
#include "Module/Vorlix/View/VorlixCardCell.h"
#include "SceneDelegate.h"
#include "platform/media/VideoPlayer.h"
#include "platform/services/AdNetwork.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/FirstPaint.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/RefreshControl.h"
#include "platform/ui/Window.h"
#include "support/MainThreadProbe.h"
#include "support/TourLines.h"

namespace {

// Steps run one after the other on the event loop: actions, waits, and waits for a state.
class Script : public QObject {
 public:
  using Step = std::function<void(std::function<void()> next)>;

  Script& run(std::function<void()> action) {
    steps_.push_back([action = std::move(action)](std::function<void()> next) {
      action();
      next();
    });
    return *this;
  }
  Script& wait(int ms) {
    steps_.push_back([this, ms](std::function<void()> next) { QTimer::singleShot(ms, this, std::move(next)); });
    return *this;
  }
  // Goes on once `ready` holds (looked at every 10 ms); fails after `timeoutMs`, saying what
  // `state` tells of where things stand.
  Script& waitUntil(const char* what, std::function<bool()> ready, int timeoutMs = 30000,
                    std::function<std::string()> state = {}) {
    steps_.push_back([this, what, ready = std::move(ready), timeoutMs, state](std::function<void()> next) {
      auto* poll = new QTimer(this);
      auto clock = std::make_shared<QElapsedTimer>();
      clock->start();
      connect(poll, &QTimer::timeout, this, [poll, clock, what, ready, timeoutMs, next, state] {
        if (ready()) {
          poll->deleteLater();
          next();
        } else if (clock->elapsed() > timeoutMs) {
          poll->deleteLater();
          tour::say(std::string("failed ") + what + (state ? " (" + state() + ")" : std::string()));
          QCoreApplication::exit(1);
        }
      });
      poll->start(10);
    });
    return *this;
  }
  void start() { QTimer::singleShot(0, this, [this] { step(0); }); }

 private:
  void step(size_t i) {
    if (i < steps_.size()) steps_[i]([this, i] { QTimer::singleShot(0, this, [this, i] { step(i + 1); }); });
  }
  std::vector<Step> steps_;
};

platform::Window* window() { return platform::Window::keyWindow(); }

// A mouse event at `point` of the key window, as the window system would deliver it.
void mouse(QEvent::Type type, QPointF point, Qt::MouseButtons buttons) {
  QWindow* handle = window() ? window()->windowHandle() : nullptr;
  if (!handle) return;
  static QElapsedTimer clock;
  if (!clock.isValid()) clock.start();
  QMouseEvent event(type, point, point, handle->mapToGlobal(point), Qt::LeftButton, buttons, Qt::NoModifier);
  event.setTimestamp(quint64(clock.elapsed()));
  QCoreApplication::sendEvent(handle, &event);
}

QPointF centreInWindow(const QWidget* w) { return QPointF(w->mapTo(w->window(), w->rect().center())); }

// A tap in the middle of `target`.
void tap(const QWidget* target) {
  if (!target) return;
  const QPointF p = centreInWindow(target);
  mouse(QEvent::MouseButtonPress, p, Qt::LeftButton);
  mouse(QEvent::MouseButtonRelease, p, Qt::NoButton);
}

// A drag from `from` by `by`, in even steps 16 ms apart, resting before the release.
Script& drag(Script& s, QPointF from, QPointF by, int steps) {
  s.run([from] { mouse(QEvent::MouseButtonPress, from, Qt::LeftButton); });
  for (int i = 1; i <= steps; ++i)
    s.wait(16).run([from, by, i, steps] { mouse(QEvent::MouseMove, from + by * i / steps, Qt::LeftButton); });
  return s.wait(200).run([from, by] { mouse(QEvent::MouseButtonRelease, from + by, Qt::NoButton); });
}

bool adShowing() { return !platform::AdNetwork::shared().showingAdUnit().isEmpty(); }

// The main screen on top, nothing presented over it and no ad.
bool mainScreenShown() {
  if (!indexVC || !indexVC->isViewLoaded() || !indexVC->view()->isVisible() || indexVC->presentedViewController())
    return false;
  platform::NavigationController* nav = indexVC->navigationController();
  return nav && nav->topViewController() == indexVC && !adShowing();
}

bool onScreen(const QWidget* w) { return w->isVisible() && !w->visibleRegion().isEmpty(); }

bool showsPicture(const platform::VideoPlayerView* view) { return !view->frameRect().isEmpty(); }

// The banner's clip as the player's own rule sees it: shown, not clipped away nor covered.
bool bannerOnScreen(HomeHeaderView* header) { return header->playerLayer() && header->playerLayer()->isOnScreen(); }

// Every cover on screen shows its picture, and so does the banner.
bool coversShown() {
  if (!mainScreenShown()) return false;
  const QList<HomeImageItem*> items = indexVC->view()->findChildren<HomeImageItem*>();
  int shown = 0;
  for (const HomeImageItem* item : items) {
    if (!onScreen(item)) continue;
    if (item->iv()->image().isNull()) return false;
    ++shown;
  }
  const QList<HomeHeaderView*> headers = indexVC->view()->findChildren<HomeHeaderView*>();
  const bool banner = std::any_of(headers.cbegin(), headers.cend(), [](HomeHeaderView* h) {
    return bannerOnScreen(h) && showsPicture(h->playerLayer());
  });
  return shown > 0 && banner;
}

std::string coversState() {
  if (!mainScreenShown()) return "no main screen";
  int covers = 0, shown = 0, banners = 0, bannerPictures = 0;
  for (const HomeImageItem* item : indexVC->view()->findChildren<HomeImageItem*>())
    if (onScreen(item)) {
      ++covers;
      if (!item->iv()->image().isNull()) ++shown;
    }
  for (HomeHeaderView* h : indexVC->view()->findChildren<HomeHeaderView*>())
    if (bannerOnScreen(h)) {
      ++banners;
      if (showsPicture(h->playerLayer())) ++bannerPictures;
    }
  return "covers " + std::to_string(shown) + " of " + std::to_string(covers) + ", banners " +
         std::to_string(bannerPictures) + " of " + std::to_string(banners);
}

// The AI Tools page shows its list with at least one demo playing.
bool toolsShown() {
  AIVorlixViewController* tools = indexVC ? indexVC->vorlixVC() : nullptr;
  if (!tools || !tools->isViewLoaded() || !onScreen(tools->view()) || tools->surpportList.isEmpty()) return false;
  for (platform::CollectionViewCell* c : tools->tableView()->visibleCells())
    if (auto* card = dynamic_cast<VorlixCardCell*>(c); card && card->playerLayer && showsPicture(card->playerLayer))
      return true;
  return false;
}

std::string toolsState() {
  AIVorlixViewController* tools = indexVC ? indexVC->vorlixVC() : nullptr;
  if (!tools || !tools->isViewLoaded()) return "no page";
  int cards = 0, players = 0, pictures = 0;
  for (platform::CollectionViewCell* c : tools->tableView()->visibleCells())
    if (auto* card = dynamic_cast<VorlixCardCell*>(c)) {
      ++cards;
      if (card->player) ++players;
      if (card->playerLayer && showsPicture(card->playerLayer)) ++pictures;
    }
  return "on screen " + std::to_string(onScreen(tools->view())) + ", tools " +
         std::to_string(tools->surpportList.size()) + ", cards " + std::to_string(cards) + ", players " +
         std::to_string(players) + ", pictures " + std::to_string(pictures);
}

IndexTabBarView* tabs() { return indexVC ? indexVC->tabBarView() : nullptr; }

// Taps a tab and follows it for a while with the probe running.
Script& visitTab(Script& s, std::function<QWidget*()> item, int ms, std::shared_ptr<MainThreadProbe>* probe) {
  if (probe) s.run([probe] { *probe = std::make_shared<MainThreadProbe>(); });
  s.run([item] { tap(item()); }).wait(ms);
  if (probe) s.run([probe] { (*probe)->stop(); });
  return s;
}

struct Worst {
  double gapMs = 0, cpuMs = 0;
  void add(const MainThreadProbe& p) {
    gapMs = std::max(gapMs, p.longestGapMs());
    cpuMs = std::max(cpuMs, p.longestCpuMs());
  }
  void say(const std::string& name, const std::string& more = {}) const {
    char figures[64];
    std::snprintf(figures, sizeof figures, " %.2f %.2f", gapMs, cpuMs);
    tour::say(name + figures + more);
  }
};

void tourScript(Script& s) {
  auto probe = std::make_shared<std::shared_ptr<MainThreadProbe>>();
  auto worst = std::make_shared<Worst>();
  auto clock = std::make_shared<QElapsedTimer>();
  s.waitUntil("main", mainScreenShown, 50000).run([clock] {
    clock->start();
    tour::say("main");
  });
  // At rest: the last 20 s of the first minute.
  s.waitUntil("rest", [clock] { return clock->elapsed() >= 40000; }, 60000).run([probe] {
    tour::say("rest-begin");
    *probe = std::make_shared<MainThreadProbe>();
  });
  s.waitUntil("rest end", [clock] { return clock->elapsed() >= 60000; }, 60000).run([probe] {
    (*probe)->stop();
    tour::sayProbe("rest-end", **probe);
  });

  // Tab switches, each followed for 1.5 s.
  const std::function<QWidget*()> custom = [] { return tabs()->customItem(); };
  const std::function<QWidget*()> vorlix = [] { return tabs()->vorlixItem(); };
  const std::function<QWidget*()> home = [] { return tabs()->homeItem(); };
  for (const auto& item : {custom, vorlix, home, vorlix, custom, home}) {
    visitTab(s, item, 1500, probe.get());
    s.run([probe, worst] { worst->add(**probe); });
  }
  s.run([worst] { worst->say("tabs"); });

  // Pull to refresh on the AI Tools page, once its demos play.
  auto pulled = std::make_shared<QElapsedTimer>();
  visitTab(s, vorlix, 0, nullptr).waitUntil("tools", toolsShown, 30000, toolsState).wait(1000).run([probe, pulled] {
    *probe = std::make_shared<MainThreadProbe>();
    pulled->start();
  });
  drag(s, QPointF(195, 300), QPointF(0, 2 * 100 + 10), 12);
  s.waitUntil("refreshed", [] { return !indexVC->vorlixVC()->refreshControl()->isRefreshing(); }, 30000);
  auto settledMs = std::make_shared<qint64>(0);
  s.run([pulled, settledMs] { *settledMs = pulled->elapsed(); }).wait(1000).run([probe, settledMs] {
    (*probe)->stop();
    Worst w;
    w.add(**probe);
    w.say("refresh", " " + std::to_string(*settledMs));
  });

  // Every tab, the chat, every category, and back home.
  visitTab(s, custom, 2000, nullptr);
  visitTab(s, vorlix, 2000, nullptr);
  visitTab(s, home, 1000, nullptr).waitUntil("home", mainScreenShown);
  s.run([] { tap(tabs()->chartItem()); });
  s.waitUntil("chat", [] {
    auto* nav = indexVC->presentedViewController();
    auto* navc = dynamic_cast<platform::NavigationController*>(nav);
    return navc && dynamic_cast<ChatBotViewController*>(navc->topViewController()) &&
           navc->topViewController()->view()->isVisible();
  });
  s.wait(2000).run([] {
    auto* nav = dynamic_cast<platform::NavigationController*>(indexVC->presentedViewController());
    tap(static_cast<ChatBotViewController*>(nav->topViewController())->closeBtn());
  });
  s.waitUntil("back from the chat", mainScreenShown, 30000).wait(500);
  s.run([] {
    for (HomeSectionHeaderView* h : indexVC->view()->findChildren<HomeSectionHeaderView*>())
      if (onScreen(h->btAll())) {
        tap(h->btAll());
        return;
      }
  });
  auto all = [] {
    platform::NavigationController* nav = indexVC ? indexVC->navigationController() : nullptr;
    return nav ? dynamic_cast<AllCategoryViewController*>(nav->topViewController()) : nullptr;
  };
  s.waitUntil("all categories", [all] { return all() && all()->view()->isVisible() && !adShowing(); });
  auto page = std::make_shared<int>(0);
  s.waitUntil(
      "every category",
      [all, page] {
        // One category every 800 ms.
        static QElapsedTimer since;
        if (since.isValid() && since.elapsed() < 800) return false;
        since.start();
        if (*page >= AllCategoryViewController::dataList().size()) return true;
        all()->scrollToPage((*page)++);
        return false;
      },
      120000);
  s.run([all] { tap(all()->titleButton()); });
  s.waitUntil("home again", mainScreenShown, 30000).wait(5000).run([] { tour::say("visited"); });
  s.wait(500).run([] { tour::say("done"); });
}

void secondLaunchScript(Script& s) {
  // From the first paint: what the user sees from the start.
  auto fromPaint = std::make_shared<std::unique_ptr<MainThreadProbe>>();
  auto fromMain = std::make_shared<std::unique_ptr<MainThreadProbe>>();
  platform::FirstPaintWatch::install([fromPaint] { *fromPaint = std::make_unique<MainThreadProbe>(); });
  s.waitUntil("main", mainScreenShown, 50000).run([fromMain] {
    *fromMain = std::make_unique<MainThreadProbe>();
    tour::say("main");
  });
  s.waitUntil("covers", coversShown, 50000, coversState).run([fromPaint, fromMain] {
    (*fromPaint)->stop();
    (*fromMain)->stop();
    char figures[96];
    std::snprintf(figures, sizeof figures, "covers %.2f %.2f %.2f %.2f", (*fromPaint)->longestGapMs(),
                  (*fromPaint)->longestCpuMs(), (*fromMain)->longestGapMs(), (*fromMain)->longestCpuMs());
    tour::say(figures);
  });
  s.wait(500).run([] { tour::say("done"); });
}

}  // namespace

int main(int argc, char** argv) {
  platform::selectMediaBackend();
  QApplication qtApp(argc, argv);
  QCoreApplication::setOrganizationName(QStringLiteral("Pellora"));
  QCoreApplication::setApplicationName(QStringLiteral("pellora"));
  QApplication::setApplicationDisplayName(QStringLiteral("Pellora"));
  UtilsLogic::registerServiceAddresses();
  platform::Application::holdWorkUntilFirstPaint();
  SceneDelegate::prefetchFirstScreen();

  Script script;
  const QStringList args = QCoreApplication::arguments();
  if (args.contains(QStringLiteral("--tour"))) {
    tourScript(script);
  } else if (args.contains(QStringLiteral("--second-launch"))) {
    secondLaunchScript(script);
  } else {
    std::fprintf(stderr, "usage: %s --tour | --second-launch\n", argv[0]);
    return 2;
  }
  script.start();
  return platform::Application::main([] { return std::make_unique<AppDelegate>(); },
                                     [] { return std::make_unique<SceneDelegate>(); });
}
