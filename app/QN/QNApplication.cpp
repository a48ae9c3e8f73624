#include "QN/QNApplication.h"

#include <QUuid>

#include <mutex>

#include "BuildSettings.h"
#include "Core/CrashHandler.h"
#include "Core/NetworkMonitor.h"
#include "Core/QNLog.h"
#include "Core/UtilsHttp.h"
#include "Core/UtilsKV.h"
#include "Core/UtilsLog.h"
#include "Core/UtilsWindow.h"
#include "QN/QNConfigMgr.h"
#include "QN/QNConversionMgr.h"
#include "QN/QNInitMgr.h"
#include "QN/UMPMgr.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

namespace {
std::mutex g_traceMutex;
std::function<void(const QString&)> g_trace;

QString freshQueueLabel() { return QUuid::createUuid().toString(QUuid::WithoutBraces).remove('-'); }
}  // namespace

QNApplication::QNApplication() = default;

QNApplication::~QNApplication() {
  for (auto id : observers_) platform::NotificationCenter::defaultCenter().removeObserver(id);
  if (timer) timer->invalidate();
}

void QNApplication::setLaunchTraceForTesting(std::function<void(const QString&)> fn) {
  std::lock_guard lock(g_traceMutex);
  g_trace = std::move(fn);
}

void QNApplication::trace(const QString& step) {
  std::function<void(const QString&)> fn;
  {
    std::lock_guard lock(g_traceMutex);
    fn = g_trace;
  }
  if (fn) fn(step);
}

InitCofnig QNApplication::initConfig() { return InitCofnig{}; }

void QNApplication::onCreate(platform::Application&, const QVariantMap&) {}

bool QNApplication::didFinishLaunching(platform::Application& app, const QVariantMap& launchOptions) {
  // 1. Crash capture first of all.
  trace("crash");
  CrashHandler::install();

  // 2. The service configuration; the install check runs inside.
  trace("initConfig");
  UtilsLogic::setInitConfig(initConfig());
  // A crash record left by the previous run goes to the crash server now that it is known.
  QNLog::shared().uploadCrash();

  // 3. The previous run's configuration, without network.
  trace("cachedConfig");
  QNConfigMgr& config = QNConfigMgr::shared();
  config.mIsConfigLoaded = config.parseConfig(UtilsKV::getString("qn_key_config", ""));

  // 4. The probe: at the first update without a usable path, one throw-away post.
  trace("probeMonitor");
  // Both blocks reach only process-wide managers: bound to nothing.
  NetworkMonitor::onceUnsatisfied(std::make_shared<NetworkMonitor>(freshQueueLabel()), nullptr, [] {
    UtilsHttp::post(QString::fromUtf8(BuildSettings::kProbeUrl), QStringLiteral("{}"), nullptr, {});
  });

  // 5. Install attribution.
  trace("attribution");
  QNConversionMgr::shared().setup();

  // 6. At the first usable path: the initialisation sequence, then the consent flow.
  trace("startupMonitor");
  NetworkMonitor::onceConnected(std::make_shared<NetworkMonitor>(freshQueueLabel()), nullptr, [] {
    QNInitMgr::shared().startInit();
    UMPMgr::shared().start();
  });

  // 7.
  trace("alive");
  UtilsLog::log("alive", "application", {});

  // 8. Foreground and background handlers.
  trace("observers");
  auto& center = platform::NotificationCenter::defaultCenter();
  observers_.push_back(center.addObserver(platform::Notifications::kWillEnterForeground,
                                          [this](const platform::Notification& n) { applicationEnterForeground(n); }));
  observers_.push_back(center.addObserver(platform::Notifications::kDidEnterBackground,
                                          [this](const platform::Notification& n) { applicationEnterBackground(n); }));

  // 9.
  trace("onCreate");
  onCreate(app, launchOptions);
  return true;
}

void QNApplication::applicationEnterForeground(const platform::Notification&) {
  QNConfigMgr::shared().requestConfig(0, false, "forre");
  if (timer) timer->invalidate();
  timer = platform::Scheduler::shared().repeating(5000, [] { QNLog::shared().uploadLog(); });
}

void QNApplication::applicationEnterBackground(const platform::Notification&) {
  platform::Window* window = currentWindow();
  if (window && window->rootViewController()) {
    platform::ViewController* top = topViewController(window->rootViewController());
    UtilsLog::log("home", "click", {{"page", runtimeClassName(top)}});
  }
  QNLog::shared().uploadLog();
}
