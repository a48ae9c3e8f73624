// The base screen controllers: the "alive" events and log uploads of a screen's life, the
// back swipe of pushed screens, and the shared background.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QPalette>
#include <QPointer>

#include <memory>

#include "Common/Controller/QNTabBarViewController.h"
#include "Common/Controller/QNUIViewController.h"
#include "Common/Controller/ZTBaseViewController.h"
#include "Common/Controller/ZTNavgationViewController.h"
#include "Common/Extension/UIViewController+Background.h"
#include "Core/UtilsLog.h"
#include "platform/foundation/Scheduler.h"
#include "platform/ui/Window.h"

#include "support/DrainEvents.h"

using namespace platform;

namespace {

struct Event {
  QString key1;
  QString key2;
  QVariantMap params;
};

class OpenedScreen : public ZTBaseViewController {
  Q_OBJECT
};
class PlainTabs : public QNTabBarViewController {
  Q_OBJECT
};

// Events and uploads of the screens, on virtual time.
class BaseControllers : public ::testing::Test {
 protected:
  void SetUp() override {
    UtilsLog::setSinkForTesting([this](const QString& k1, const QString& k2, const QVariantMap& p) {
      if (k1 == "alive") events.push_back({k1, k2, p});
    });
    QNUIViewController::setLogUploaderForTesting([this] { ++uploads; });
  }
  void TearDown() override {
    window.reset();
    UtilsLog::setSinkForTesting(nullptr);
    QNUIViewController::setLogUploaderForTesting(nullptr);
  }
  void showStack(ViewController* root) {
    window = std::make_unique<Window>();
    nav = new ZTNavgationViewController(root);
    window->setRootViewController(nav);
    window->makeKeyAndVisible();
  }

  ScopedVirtualTime time;
  std::vector<Event> events;
  int uploads = 0;
  std::unique_ptr<Window> window;
  ZTNavgationViewController* nav = nullptr;
};

TEST_F(BaseControllers, OpeningAndClosingAScreenLogsLaunchAndSessionAndAsksForThreeUploads) {
  showStack(new ViewController);  // a root outside the kit logs nothing
  const qint64 opened = time.scheduler.wallClockMs();
  QPointer<OpenedScreen> screen = new OpenedScreen;
  nav->pushViewController(screen, false);
  EXPECT_EQ(screen->mCreateTime, opened);
  time.scheduler.advance(1234);
  nav->popViewController(false);
  drainEvents();
  ASSERT_TRUE(screen.isNull());

  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].key2, "launch");
  EXPECT_EQ(events[0].params, (QVariantMap{{"launch", "session"}, {"name", "OpenedScreen"}}));
  EXPECT_EQ(events[1].key2, "session");
  EXPECT_EQ(events[1].params, (QVariantMap{{"name", "OpenedScreen"}, {"duration", "1234"}}));
  EXPECT_EQ(uploads, 3);  // view loaded, view about to disappear, screen destroyed
}

TEST_F(BaseControllers, AScreenNeverLoadedCountsItsSessionFromZero) {
  enum class End { DirectDelete, DeleteLater };
  for (End end : {End::DirectDelete, End::DeleteLater}) {
    SCOPED_TRACE(int(end));
    events.clear();
    uploads = 0;
    auto* screen = new OpenedScreen;
    QCoreApplication::processEvents();  // a turn of the loop, as between making and dropping a screen
    if (end == End::DirectDelete) {
      delete screen;
    } else {
      screen->deleteLater();
      drainEvents();
    }
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].key2, "session");
    EXPECT_EQ(events[0].params["name"], "OpenedScreen");
    EXPECT_EQ(events[0].params["duration"], QString::number(time.scheduler.wallClockMs()));
    EXPECT_EQ(uploads, 1);
  }
}

TEST_F(BaseControllers, TabScreensLogTheirLifeButUploadOnlyWhenDisappearing) {
  auto window2 = std::make_unique<Window>();
  QPointer<PlainTabs> tabs = new PlainTabs;
  tabs->setViewControllers({new ViewController});
  window2->setRootViewController(tabs);
  window2->makeKeyAndVisible();
  time.scheduler.advance(50);
  window2->setRootViewController(new ViewController);
  drainEvents();
  ASSERT_TRUE(tabs.isNull());
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].params["name"], "PlainTabs");
  EXPECT_EQ(events[1].params, (QVariantMap{{"name", "PlainTabs"}, {"duration", "50"}}));
  EXPECT_EQ(uploads, 1);
}

TEST_F(BaseControllers, BackSwipeIsEnabledOnPushedScreensOnly) {
  auto* root = new OpenedScreen;
  showStack(root);
  InteractivePopGesture* gesture = nav->interactivePopGestureRecognizer();
  EXPECT_FALSE(gesture->isEnabled());
  EXPECT_TRUE(nav->isNavigationBarHidden());
  EXPECT_EQ(root->preferredStatusBarStyle(), StatusBarStyle::LightContent);
  EXPECT_EQ(nav->preferredStatusBarStyle(), StatusBarStyle::LightContent);

  auto* second = new OpenedScreen;
  nav->pushViewController(second, false);
  EXPECT_TRUE(gesture->isEnabled());
  EXPECT_EQ(gesture->delegate, second);

  EXPECT_TRUE(nav->simulateEdgeSwipe(0.8));
  EXPECT_EQ(nav->topViewController(), root);
  EXPECT_FALSE(gesture->isEnabled());  // back on the root
  EXPECT_FALSE(nav->simulateEdgeSwipe(0.8));
}

class OwnBackground : public ZTBaseViewController {
  Q_OBJECT
 public:
  explicit OwnBackground(bool shows) : shows_(shows) {}
  bool showsBackgroundImage() const override { return shows_; }

 protected:
  void loadView() override {
    ZTBaseViewController::loadView();
    QPalette p = view()->palette();
    p.setColor(QPalette::Window, QColor("#123456"));
    view()->setPalette(p);
  }

 private:
  bool shows_;
};

TEST_F(BaseControllers, TheSharedBackgroundReplacesTheScreensOwnOnlyWhenWanted) {
  for (bool shows : {true, false}) {
    SCOPED_TRACE(shows);
    OwnBackground screen(shows);
    QWidget* view = screen.view();
    auto* picture = view->findChild<QWidget*>(kBackgroundImageViewName);
    EXPECT_EQ(picture != nullptr, shows);
    EXPECT_EQ(view->palette().color(QPalette::Window), shows ? QColor(Qt::black) : QColor("#123456"));
    if (picture) {
      view->show();  // a hidden widget keeps its resize until it is shown
      view->resize(300, 500);
      EXPECT_EQ(picture->geometry(), view->rect());
      EXPECT_TRUE(picture->testAttribute(Qt::WA_TransparentForMouseEvents));
      // The picture is there to be drawn.
      QImage shot(view->size(), QImage::Format_ARGB32);
      view->render(&shot);
      EXPECT_NE(shot.pixelColor(150, 250), QColor(Qt::black));
      // Part of it painted again (under a clip's frame) is the same picture in the same place.
      const QRect part(100, 200, 80, 60);
      QImage again(part.size(), QImage::Format_ARGB32);
      again.fill(Qt::transparent);
      view->render(&again, QPoint(), QRegion(part));  // the part's corner at the target's
      EXPECT_EQ(again, shot.copy(part));
      // A new size is drawn for, not stretched from the old.
      view->resize(200, 600);
      QImage resized(view->size(), QImage::Format_ARGB32);
      view->render(&resized);
      EXPECT_NE(resized.pixelColor(190, 590), QColor(Qt::black));
      EXPECT_NE(resized, shot.scaled(view->size()));
    }
  }
}

TEST_F(BaseControllers, ScreensOfOneSizeShareTheirBackgroundAndAnotherSizeGetsItsOwn) {
  // The picture is drawn once per size and shared: screens of different sizes taking turns
  // each still paint the picture drawn for their own size.
  const auto shot = [](QWidget* view) {
    QImage image(view->size(), QImage::Format_ARGB32);
    view->render(&image);
    return image;
  };
  OwnBackground first(true), other(true), second(true);
  const QList<std::pair<OwnBackground*, QSize>> screens{
      {&first, QSize(300, 500)}, {&other, QSize(200, 600)}, {&second, QSize(300, 500)}};
  for (const auto& [screen, size] : screens) {
    screen->view()->show();
    screen->view()->resize(size);
  }
  const QImage firstShot = shot(first.view()), otherShot = shot(other.view()), secondShot = shot(second.view());
  EXPECT_EQ(secondShot, firstShot);
  EXPECT_NE(otherShot.pixelColor(190, 590), QColor(Qt::black));  // drawn to its own bottom edge
  EXPECT_EQ(shot(other.view()), otherShot);
  EXPECT_EQ(shot(first.view()), firstShot);
}

}  // namespace

#include "base_controllers_test.moc"
