#include "platform/ui/Application.h"

#include <QApplication>
#include <QTimer>

#include <malloc.h>

#include "platform/foundation/LaunchPaint.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Termination.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/FirstPaint.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Window.h"

namespace platform {
namespace {
Application* g_shared = nullptr;

// The heap of a process that runs for hours with a few dozen short-lived worker threads:
// - two arenas, not eight per core: every pool thread that ever allocated kept an arena of
//   its own, each holding its freed pictures and pipeline buffers for good;
// - pictures and buffers of 128 KiB and more each in a mapping of their own, given back
//   whole when freed; by default that bound rises to 32 MiB as large blocks are freed, after
//   which decoded pictures sit in the arenas and their holes stay resident;
// - the top of a heap given back once 1 MiB of it is free.
void tuneHeap() {
  mallopt(M_ARENA_MAX, 2);
  mallopt(M_MMAP_THRESHOLD, 128 * 1024);
  mallopt(M_TRIM_THRESHOLD, 1024 * 1024);
}

void post(const QString& name, const Application* app, const QVariantMap& info = {}) {
  NotificationCenter::defaultCenter().post(name, app, info);
}
}  // namespace

void Application::holdWorkUntilFirstPaint() {
  if (!qApp || LaunchPaint::isHolding()) return;
  LaunchPaint::arm();
  // One more turn of the loop than the paint takes: what else waits for the first paint (a
  // launch measurement) comes first.
  FirstPaintWatch::install([] { QTimer::singleShot(0, qApp, [] { LaunchPaint::release(); }); });
}

QList<Window*> Scene::windows() const {
  QList<Window*> live;
  for (const auto& w : windows_)
    if (w) live.append(static_cast<Window*>(w.data()));
  return live;
}

void Scene::addWindow(Window* w) {
  if (!w || windows().contains(w)) return;
  windows_.append(w);
}

int Application::main(std::function<std::unique_ptr<ApplicationDelegate>()> delegateFactory,
                       std::function<std::unique_ptr<SceneDelegate>()> sceneDelegateFactory) {
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
    qCritical("platform: Application::main needs a QApplication");
    return 1;
  }
  tuneHeap();
  Application app(delegateFactory ? delegateFactory() : nullptr,
                  sceneDelegateFactory ? sceneDelegateFactory() : nullptr);
  Keyboard::followInputMethod();
  // What can wait (video pipelines among it) waits for the launch's first picture.
  holdWorkUntilFirstPaint();
  Termination::startWatchdog();
  app.launch();
  // The final writes are done when the loop ends: nothing that is still running is worth
  // the wait.
  Termination::endProcess(QApplication::exec());
}

Application::Application(std::unique_ptr<ApplicationDelegate> delegate, std::unique_ptr<SceneDelegate> sceneDelegate)
    : delegate_(std::move(delegate)), sceneDelegate_(std::move(sceneDelegate)) {
  g_shared = this;
}

Application::~Application() {
  if (g_shared == this) g_shared = nullptr;
  for (Scene* scene : scenes_)
    if (sceneDelegate_) sceneDelegate_->didDisconnect(*scene);
  qDeleteAll(scenes_);
  scenes_.clear();
}

Application* Application::shared() { return g_shared; }

bool Application::launch(const QVariantMap& options) {
  if (launched_) return false;
  launched_ = true;
  const bool ok = delegate_ ? delegate_->didFinishLaunching(*this, options) : true;
  post(Notifications::kDidFinishLaunching, this, options);
  auto* scene = new Scene;
  scenes_.append(scene);
  if (sceneDelegate_) sceneDelegate_->willConnect(*scene);
  becomeActive();
  return ok;
}

void Application::resignActive() {
  if (state_ != State::Active) return;
  state_ = State::Inactive;
  if (sceneDelegate_)
    for (Scene* scene : scenes_) sceneDelegate_->willResignActive(*scene);
  post(Notifications::kWillResignActive, this);
}

void Application::enterBackground() {
  if (state_ == State::Background) return;
  if (state_ == State::Active) resignActive();
  if (state_ == State::Background) return;  // an observer got there first
  state_ = State::Background;
  if (sceneDelegate_)
    for (Scene* scene : scenes_) sceneDelegate_->didEnterBackground(*scene);
  post(Notifications::kDidEnterBackground, this);
  // An application in the background may be ended without another word: the settings,
  // including what the background handlers just changed, reach the disk now.
  UserDefaults::synchronizeAll();
}

void Application::enterForeground() {
  if (state_ != State::Background) return;
  state_ = State::Inactive;
  if (sceneDelegate_)
    for (Scene* scene : scenes_) sceneDelegate_->willEnterForeground(*scene);
  post(Notifications::kWillEnterForeground, this);
}

void Application::becomeActive() {
  if (state_ == State::Active) return;
  if (state_ == State::Background) enterForeground();
  if (state_ == State::Active) return;
  state_ = State::Active;
  if (sceneDelegate_)
    for (Scene* scene : scenes_) sceneDelegate_->didBecomeActive(*scene);
  post(Notifications::kDidBecomeActive, this);
}

void Application::registerForRemoteNotifications() { registeredForRemote_ = true; }

}  // namespace platform
