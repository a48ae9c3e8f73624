// The install check across a sequence of launches.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "Core/QNLog.h"
#include "Core/UtilsInstall.h"
#include "Core/UtilsLog.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Scheduler.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/services/Analytics.h"
#include "platform/services/Attribution.h"

using platform::UserDefaults;

namespace {

struct Event {
  QString key1, key2;
  QVariantMap params;
};

// Each test starts from an empty defaults file in its own temporary directory and from a fixed
// virtual clock. events_ holds what the latest launch alone reported, because launch() clears it
// first.
class InstallStateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    UserDefaults::resetStandardForTesting(dir_.filePath("defaults.json"));
    // The lambda captures this, so TearDown has to take the sink out before the fixture is
    // destroyed.
    UtilsLog::setSinkForTesting([this](const QString& k1, const QString& k2, const QVariantMap& p) {
      if (k1 == "alive") events_.push_back({k1, k2, p});
    });
    platform::Attribution::shared().clearEvents();
    platform::SocialEvents::shared().clearCalls();
    // The 456 ms remainder shows that the install time is cut to whole seconds: 1'700'000'123'456
    // ms must be stored as 1'700'000'123.
    time_.scheduler.setWallClockMs(1'700'000'123'456LL);
  }
  void TearDown() override {
    UtilsLog::setSinkForTesting(nullptr);
    platform::Bundle::main().reloadForTesting();
    UserDefaults::resetStandardForTesting();
  }

  // One start of the application with the given build number.
  void launch(const char* build) {
    platform::Bundle::main().setInfoValueForTesting("CFBundleVersion", build);
    events_.clear();
    UtilsInstall::check();
  }
  UserDefaults& defaults() { return UserDefaults::standard(); }

  QTemporaryDir dir_;
  platform::ScopedVirtualTime time_;
  std::vector<Event> events_;
};

TEST_F(InstallStateTest, NewInstallThenRunThenUpdateThenDowngrade) {
  EXPECT_EQ(installState(), -1);
  // SetUp does not reset this counter, so the test compares against a baseline.
  const int uploads = QNLog::shared().uploadRequestCount();

  launch("5");
  EXPECT_EQ(installState(), 0);
  ASSERT_EQ(events_.size(), 1u);
  EXPECT_EQ(events_[0].key2, "new");
  EXPECT_TRUE(events_[0].params.isEmpty());
  EXPECT_EQ(defaults().integerForKey("key_install_time"), 1'700'000'123LL) << "whole seconds";
  EXPECT_EQ(defaults().integerForKey("key_app_version"), 5);
  EXPECT_FALSE(defaults().boolForKey("key_is_new_user"));
  ASSERT_EQ(platform::Attribution::shared().loggedEvents().size(), 1);
  EXPECT_EQ(platform::Attribution::shared().loggedEvents()[0].name, "new");
  EXPECT_TRUE(platform::Attribution::shared().loggedEvents()[0].values.isEmpty());
  EXPECT_EQ(platform::SocialEvents::shared().calls(), QStringList{"logEvent:custom_new"});
  EXPECT_EQ(QNLog::shared().uploadRequestCount(), uploads + 1);

  // One day passes, so an install time written again by a later launch would read 1'700'086'523
  // and fail the check further down.
  time_.scheduler.advance(86'400'000);
  launch("5");
  EXPECT_EQ(installState(), 2);
  ASSERT_EQ(events_.size(), 1u);
  EXPECT_EQ(events_[0].key2, "run");
  EXPECT_TRUE(events_[0].params.isEmpty());

  launch("7");
  EXPECT_EQ(installState(), 1);
  ASSERT_EQ(events_.size(), 1u);
  EXPECT_EQ(events_[0].key2, "update");
  // The old version is the build stored by the launch before, 5, and not the one now starting.
  EXPECT_EQ(events_[0].params, (QVariantMap{{"old_version", 5}}));
  EXPECT_EQ(defaults().integerForKey("key_install_time"), 1'700'000'123LL) << "kept from the first start";
  EXPECT_EQ(defaults().integerForKey("key_app_version"), 7);

  // The stored build is 7, and the lower 6 gives the same state as an equal build.
  launch("6");
  EXPECT_EQ(installState(), 2) << "a downgrade is an ordinary run";

  // Attribution and the social service hear of the install only once.
  EXPECT_EQ(platform::Attribution::shared().loggedEvents().size(), 1);
  EXPECT_EQ(platform::SocialEvents::shared().calls().size(), 1);
  // Four launches, one upload request each, whatever state the launch ended in.
  EXPECT_EQ(QNLog::shared().uploadRequestCount(), uploads + 4);
}

TEST_F(InstallStateTest, KnownUserWithoutStoredVersionIsAnUpdateFromMinusOne) {
  // Just the flag is stored. The absent version is reported as -1, and build 3 counts as an update
  // from it.
  defaults().set("key_is_new_user", false);
  launch("3");
  EXPECT_EQ(installState(), 1);
  ASSERT_EQ(events_.size(), 1u);
  EXPECT_EQ(events_[0].params.value("old_version").toLongLong(), -1);
  EXPECT_FALSE(defaults().contains("key_install_time"));
  EXPECT_TRUE(platform::Attribution::shared().loggedEvents().isEmpty());
}

TEST_F(InstallStateTest, ReinstallWithEmptyDefaultsIsNewAgain) {
  launch("5");
  launch("5");
  // The reset must come before the removal: it writes the held values out, and a file deleted
  // earlier would come back with the old version in it.
  UserDefaults::resetStandardForTesting();  // the application ends, writing what it holds
  QFile::remove(dir_.filePath("defaults.json"));
  UserDefaults::resetStandardForTesting(dir_.filePath("defaults.json"));
  launch("5");
  EXPECT_EQ(installState(), 0);
}

}  // namespace
