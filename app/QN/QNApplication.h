#pragma once
// The application delegate's base: the fixed launch sequence and the foreground and
// background handlers.

#include <QString>
#include <QVariantMap>

#include <functional>
#include <memory>

#include "Core/InitCofnig.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Scheduler.h"
#include "platform/ui/Application.h"

class NetworkMonitor;

class QNApplication : public platform::ApplicationDelegate {
 public:
  QNApplication();
  ~QNApplication() override;

  // The launch sequence; returns true.
  bool didFinishLaunching(platform::Application& app, const QVariantMap& launchOptions) override;

  virtual void onCreate(platform::Application& app, const QVariantMap& launchOptions);
  virtual InitCofnig initConfig();

  void applicationEnterForeground(const platform::Notification& notification);
  void applicationEnterBackground(const platform::Notification& notification);

  // The log-upload timer of the foreground handler.
  std::shared_ptr<platform::Timer> timer;

  // Tests: each launch step is reported by name, in order, before it runs.
  static void setLaunchTraceForTesting(std::function<void(const QString& step)> trace);

 protected:
  static void trace(const QString& step);
  std::vector<platform::NotificationCenter::ObserverId> observers_;
};
