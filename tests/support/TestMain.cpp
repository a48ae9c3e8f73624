// Test entry: every test process gets its own temporary home, caches, data and settings
// folders, and a QApplication on the offscreen platform unless one is chosen.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include "Common/View/Theme.h"
#include "Core/QNLog.h"
#include "Core/UtilsHttp.h"
#include "platform/foundation/Keychain.h"
#include "platform/foundation/PathMonitor.h"
#include "platform/media/VideoPlayer.h"
#include "platform/services/WebPages.h"
#include "support/ProgramEnvironment.h"


int main(int argc, char** argv) {
  QTemporaryDir home(QDir::tempPath() + "/pellora-test-XXXXXX");
  if (!home.isValid()) return 2;
  const QByteArray root = home.path().toUtf8();
  qputenv("HOME", root);
  qputenv("XDG_CACHE_HOME", root + "/cache");
  qputenv("XDG_DATA_HOME", root + "/data");
  qputenv("XDG_CONFIG_HOME", root + "/config");
  qputenv("XDG_PICTURES_DIR", root + "/pictures");
  qputenv("XDG_RUNTIME_DIR", root + "/runtime");
  QDir().mkpath(home.path() + "/runtime");
  QFile::setPermissions(home.path() + "/runtime", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // As the program does at start.
  platform::selectMediaBackend();
  // Never talk to a real service from a test, nor take any other setting of the program
  // from the shell that runs the tests: a test that needs one sets it itself.
  clearProgramVariables();

  // Nor with the user's keychain or the machine's network state: a test that needs
  // another keychain or path installs its own.
  // Both outlive everything: monitors on their own threads may reach them during exit.
  // Held here as well, so that a test that installs its own does not leave them unreachable.
  static auto* const keychain = new platform::InMemoryKeychain;
  static auto* const paths = new platform::ScriptedPathSource;
  platform::Keychain::setSharedForTesting(keychain);
  platform::PathSource::setSharedForTesting(paths);
  // Nor open the user's browser.
  static auto* const pages = new platform::FakeWebPages;
  platform::WebPages::setSharedForTesting(pages);

  QApplication app(argc, argv);
  QCoreApplication::setOrganizationName("PelloraTests");
  QCoreApplication::setApplicationName("pellora-tests");
  // As the program does at start.
  UtilsLogic::registerServiceAddresses();
  Theme::registerFonts();
  // The shared event log writes each event at once and uploads nothing: its queue threads
  // would otherwise use the shared defaults and keychain while tests swap them. Tests of
  // the event log itself make their own QNLog.
  QNLog::shared().shutdown();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
