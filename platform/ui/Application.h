#pragma once
// The application object: the delegate's launch, the scene connection, and the
// lifecycle transitions posted on the default notification centre. On the desktop the
// key window being minimised or hidden is the background, restored the foreground, and
// window activation is active/inactive. Tests drive the transitions directly.

#include <QObject>
#include <QPointer>
#include <QVariantMap>

#include <functional>
#include <memory>

namespace platform {

class Application;
class Window;

class ApplicationDelegate {
 public:
  virtual ~ApplicationDelegate() = default;
  virtual bool didFinishLaunching(Application& app, const QVariantMap& launchOptions) = 0;
  // The name of the configuration for a connecting scene.
  virtual QString sceneConfigurationName() const { return QStringLiteral("Default Configuration"); }
};

// A window scene; the scene delegate creates its window when it connects.
class Scene {
 public:
  QList<Window*> windows() const;  // the live ones, in the order they were added
  void addWindow(Window* w);
  bool isWindowScene() const { return true; }

 private:
  QList<QPointer<QObject>> windows_;
};

class SceneDelegate {
 public:
  virtual ~SceneDelegate() = default;
  virtual void willConnect(Scene& scene) = 0;
  virtual void didDisconnect(Scene&) {}
  virtual void didBecomeActive(Scene&) {}
  virtual void willResignActive(Scene&) {}
  virtual void willEnterForeground(Scene&) {}
  virtual void didEnterBackground(Scene&) {}
};

class Application : public QObject {
  Q_OBJECT
 public:
  enum class State { Active, Inactive, Background };

  // The platform's application main: creates the application with the delegate and scene
  // delegate the factories make, launches, runs the event loop, and ends the process with
  // its exit status once the quit's final writes are done (Termination.h); it returns only
  // when there is no QApplication.
  static int main(std::function<std::unique_ptr<ApplicationDelegate>()> delegateFactory,
                  std::function<std::unique_ptr<SceneDelegate>()> sceneDelegateFactory);

  Application(std::unique_ptr<ApplicationDelegate> delegate,
              std::unique_ptr<SceneDelegate> sceneDelegate);
  ~Application() override;

  static Application* shared();  // the one alive, or nullptr
  // Holds back what can wait for the launch's first picture (LaunchPaint) until a visible
  // window has been painted. main() does it; a test may too.
  static void holdWorkUntilFirstPaint();

  ApplicationDelegate* delegate() const { return delegate_.get(); }
  SceneDelegate* sceneDelegate() const { return sceneDelegate_.get(); }
  const QList<Scene*>& connectedScenes() const { return scenes_; }
  State applicationState() const { return state_; }

  // Lifecycle, in the platform's order.
  // launch: delegate's didFinishLaunching, DidFinishLaunching notification, scene
  // connection, then becomeActive. Runs once; returns the delegate's answer.
  // Each transition happens once: repeating one posts nothing, and a transition that
  // skips a state passes through it (background from active resigns first; active from
  // the background enters the foreground first).
  bool launch(const QVariantMap& options = {});
  void resignActive();     // Active -> Inactive: WillResignActive
  void enterBackground();  // -> Background: (resign first if active) DidEnterBackground
  void enterForeground();  // Background -> Inactive: WillEnterForeground
  void becomeActive();     // -> Active: DidBecomeActive

  // Remote notifications.
  void registerForRemoteNotifications();
  bool isRegisteredForRemoteNotifications() const { return registeredForRemote_; }

 private:
  std::unique_ptr<ApplicationDelegate> delegate_;
  std::unique_ptr<SceneDelegate> sceneDelegate_;
  QList<Scene*> scenes_;
  State state_ = State::Inactive;
  bool launched_ = false;
  bool registeredForRemote_ = false;
};

}  // namespace platform
