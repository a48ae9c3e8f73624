// Program entry: the application main with the application delegate and the scene delegate.

#include <QApplication>

#include "AppDelegate.h"
#include "Commercial/SplashVC.h"
#include "Common/Utils/DiskFullNotice.h"
#include "Core/UtilsHttp.h"
#include "SceneDelegate.h"
#include "platform/media/VideoPlayer.h"
#include "platform/ui/Application.h"
#include "platform/ui/FirstPaint.h"

int main(int argc, char** argv) {
  platform::selectMediaBackend();
  QApplication qtApp(argc, argv);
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
