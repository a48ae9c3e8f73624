// Window, top-screen and device-model helpers.
#include <gtest/gtest.h>

#include <sys/utsname.h>

#include <memory>

#include "Core/UtilsWindow.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

using namespace platform;

namespace {

// Checks three lookups: a readable name for a device identifier, the screen now on top of a
// controller tree, and the window in use. Names come from an exact match, so a changed letter case
// or a trailing space returns the input itself. The top screen is found by descending through
// presented controllers, navigation stacks and selected tabs until nothing lies further in. The
// window cases depend on which Window objects are alive, so a window left over from another case
// would upset the first expectation there.
TEST(DeviceModelName, LooksIdentifiersUpInTheTable) {
  const struct {
    const char* identifier;
    const char* name;
  } cases[] = {
      {"iPod1,1", "iPod Touch 1G"},
      {"iPod7,1", "iPod Touch 6G"},
      {"iPhone1,1", "iPhone 2G"},
      {"iPhone3,3", "iPhone 4"},
      {"iPhone7,1", "iPhone 6 Plus"},
      {"iPhone7,2", "iPhone 6"},
      {"iPhone8,4", "iPhone SE"},
      {"iPhone12,8", "iPhone SE"},
      {"iPhone14,6", "iPhone SE"},
      {"iPhone10,3", "iPhone X"},
      {"iPhone10,6", "iPhone X"},
      {"iPhone11,6", "iPhone XS Max"},
      {"iPhone14,2", "iPhone 13 Pro"},
      {"iPhone16,2", "iPhone 15 Pro Max"},
      {"iPad1,1", "iPad"},
      {"iPad1,2", "iPad 3G"},
      {"iPad2,1", "iPad 2"},
      {"iPad2,4", "iPad 2"},
      {"iPad2,5", "iPad Mini 1G"},
      {"iPad6,4", "iPad Pro 9.7"},
      {"iPad8,10", "iPad Pro 11"},
      {"iPad13,4", "iPad Pro 11"},
      {"iPad13,11", "iPad Pro 12.9"},
      {"iPad6,7", "iPad Pro 12.9"},
      {"iPad11,2", "iPad Mini"},
      {"AppleTV5,3", "Apple TV 4"},
      {"i386", "iPhone Simulator"},
      {"x86_64", "iPhone Simulator"},
      // Not in the table: passed through unchanged, letter case included.
      {"iphone10,3", "iphone10,3"},
      {"IPHONE12,8", "IPHONE12,8"},
      {"iPhone99,1", "iPhone99,1"},
      {"iPhone10,3 ", "iPhone10,3 "},
      {"", ""},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.identifier);
    EXPECT_EQ(deviceModelName(QString::fromLatin1(tc.identifier)), QString::fromLatin1(tc.name));
  }
}

TEST(DeviceModelName, ReadsTheMachineFieldSkippingZeroBytes) {
  // The zero at index 3 would end an ordinary C string at "x86"; the bytes after it must still be
  // joined on, and the padding dropped.
  const char field[12] = {'x', '8', '6', 0, '_', '6', '4', 0, 0, 0, 0, 0};
  EXPECT_EQ(deviceIdentifierFromMachineField(field, sizeof(field)), "x86_64");

  struct utsname u {};
  ASSERT_EQ(uname(&u), 0);
  const QString machine = QString::fromLatin1(u.machine);
  EXPECT_EQ(deviceModelName(), deviceModelName(machine));
  // The machine running the tests varies, so a fixed name can be expected only where its
  // identifier is known to be in the table.
  if (machine == "x86_64") {
    EXPECT_EQ(deviceModelName(), "iPhone Simulator");
  }
}

// A window whose root is a navigation stack, as the application builds it.
class TopScreen : public ::testing::Test {
 protected:
  void SetUp() override {
    root = new ViewController;
    nav = new NavigationController(root);
    window.setRootViewController(nav);
    window.makeKeyAndVisible();
  }
  Window window;
  NavigationController* nav = nullptr;
  ViewController* root = nullptr;
};

TEST_F(TopScreen, FollowsPresentationsThenContainers) {
  EXPECT_EQ(topViewController(nullptr), nullptr);
  EXPECT_EQ(topViewController(nav), root);
  EXPECT_EQ(topViewController(root), root);

  auto* pushed = new ViewController;
  nav->pushViewController(pushed, false);
  EXPECT_EQ(topViewController(nav), pushed);

  // A sheet presented over the stack wins over the stack's visible screen, and a sheet
  // that is itself a stack yields its own top.
  auto* sheetRoot = new ViewController;
  auto* sheetTop = new ViewController;
  auto* sheet = new NavigationController(sheetRoot);
  sheet->pushViewController(sheetTop, false);
  // The sheet is presented from the pushed screen, not from nav, yet a search starting at nav must
  // reach it and then go on into its stack to sheetTop.
  pushed->present(sheet, false);
  EXPECT_EQ(topViewController(nav), sheetTop);

  auto* alert = new ViewController;
  sheetTop->present(alert, false);
  EXPECT_EQ(topViewController(nav), alert);
}

TEST(TopScreenTabs, ASelectedTabHoldingAStackYieldsItsVisibleScreen) {
  auto* first = new ViewController;
  auto* stackTop = new ViewController;
  auto* stack = new NavigationController(new ViewController);
  stack->pushViewController(stackTop, false);
  TabBarController tabs;
  tabs.setViewControllers({first, stack});
  EXPECT_EQ(topViewController(&tabs), first);
  tabs.setSelectedIndex(1);
  EXPECT_EQ(topViewController(&tabs), stackTop);

  // With no tab to descend into, the container itself is the answer, not nullptr.
  TabBarController empty;
  EXPECT_EQ(topViewController(&empty), &empty);
}

// Creates a window when its scene connects and owns it, while the scene is handed a plain pointer.
// That lets the test destroy the scene's window by itself and watch the lookup fall back.
class RecordingScenes : public SceneDelegate {
 public:
  void willConnect(Scene& scene) override {
    window = std::make_unique<Window>();
    scene.addWindow(window.get());
  }
  std::unique_ptr<Window> window;
};

TEST(CurrentWindow, IsTheScenesFirstWindowElseTheKeyWindowNeverANewOne) {
  const int before = Window::windows().size();
  EXPECT_EQ(currentWindow(), nullptr);
  EXPECT_EQ(Window::windows().size(), before);  // nothing was created

  auto other = std::make_unique<Window>();
  other->makeKeyAndVisible();
  EXPECT_EQ(currentWindow(), other.get());

  auto scenes = std::make_unique<RecordingScenes>();
  // Taken before the move below, since the unique_ptr is empty afterwards and the test still needs
  // to reach the delegate's window.
  RecordingScenes* sceneDelegate = scenes.get();
  Application app(nullptr, std::move(scenes));
  app.launch();
  // The scene's window comes first although other was made key earlier and willConnect never calls
  // makeKeyAndVisible on the new one.
  EXPECT_EQ(currentWindow(), sceneDelegate->window.get());

  // The scene's window gone: the key window still answers; none left, nullptr.
  sceneDelegate->window.reset();
  EXPECT_EQ(currentWindow(), other.get());
  // With both windows destroyed the lookup must give nullptr, so it cannot hold on to a pointer
  // from an earlier call.
  other.reset();
  EXPECT_EQ(currentWindow(), nullptr);
}

}  // namespace
