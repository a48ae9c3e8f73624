// Program entry: the application main with the application delegate and the scene delegate.
//
//   pellora [--verbose]
//
// --verbose writes the trace lines (requests, streamed answers, feature events) to standard
// error; without it they are written only when QT_LOGGING_RULES turns "pellora.trace" on.

#include <QApplication>

#include "AppDelegate.h"
#include "Commercial/SplashVC.h"
#include "Common/Utils/DiskFullNotice.h"
#include "Core/DebugLog.h"
#include "Core/UtilsHttp.h"
#include "SceneDelegate.h"
#include "platform/media/VideoPlayer.h"
#include "platform/ui/Application.h"
#include "platform/ui/FirstPaint.h"

int main(int argc, char** argv) {
  platform::selectMediaBackend();
  QApplication qtApp(argc, argv);
  if (QCoreApplication::arguments().contains(QStringLiteral("--verbose"))) enableTrace();
  QCoreApplication::setOrganizationName(QStringLiteral("Pellora"));
  QCoreApplication::setApplicationName(QStringLiteral("pellora"));
  QApplication::setApplicationDisplayName(QStringLiteral("Pellora"));
  UtilsLogic::registerServiceAddresses();
  // Not on the launch screen: its advertisement would cover the toast.
  DiskFullNotice::install([](platform::ViewController* top) { return !qobject_cast<SplashVC*>(top); });
  // What can wait (video pipelines among it) waits for the launch's first picture, and the
  // first screen's launch picture draws on a worker thread while the delegate sets up.
  platform::Application::holdWorkUntilFirstPaint();
  SceneDelegate::prefetchFirstScreen();
  platform::installFirstPaintReporterIfAsked();
  return platform::Application::main([] { return std::make_unique<AppDelegate>(); },
                                     [] { return std::make_unique<SceneDelegate>(); });
}
