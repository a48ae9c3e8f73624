// The keychain: the in-memory stand-in's add semantics, and the Secret Service keychain
// failing cleanly where no Secret Service can be reached.
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "platform/foundation/Keychain.h"

using platform::InMemoryKeychain;
using platform::Keychain;
using platform::SecretServiceKeychain;
using Status = platform::Keychain::Status;

namespace {

TEST(InMemoryKeychainTest, AddNeverOverwritesAndUnavailableChangesNothing) {
  InMemoryKeychain k;
  QByteArray data;
  EXPECT_EQ(k.copyMatching("s", "a", &data), Status::ItemNotFound);
  EXPECT_EQ(k.add("s", "a", "one"), Status::Success);
  EXPECT_EQ(k.add("s", "a", "two"), Status::DuplicateItem);
  EXPECT_EQ(k.add("s", "b", "three"), Status::Success) << "items are told apart by account";
  EXPECT_EQ(k.copyMatching("s", "a", &data), Status::Success);
  EXPECT_EQ(data, "one");

  k.setAvailable(false);
  EXPECT_EQ(k.add("t", "a", "x"), Status::Unavailable);
  EXPECT_EQ(k.copyMatching("s", "a", &data), Status::Unavailable);
  EXPECT_FALSE(k.item("t", "a").has_value());
}

// Each case runs in a process of its own, so the environment is ours to change.
class SecretServiceKeychainTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(runtime_.isValid());
    qputenv("XDG_RUNTIME_DIR", runtime_.path().toUtf8());
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
  }
  static void expectUnavailable(Keychain& k) {
    QByteArray data = "untouched";
    EXPECT_EQ(k.add("env_service", "env_account", "ID"), Status::Unavailable);
    EXPECT_EQ(k.copyMatching("env_service", "env_account", &data), Status::Unavailable);
    EXPECT_EQ(data, "untouched");
  }
  QTemporaryDir runtime_;
};

TEST_F(SecretServiceKeychainTest, NoSessionBusMeansUnavailable) {
  EXPECT_FALSE(SecretServiceKeychain::sessionBusConfigured());
  SecretServiceKeychain k("com.pellora.tests");
  expectUnavailable(k);
  EXPECT_TRUE(QDir(runtime_.path()).isEmpty()) << "nothing written in place of the keychain";
}

TEST_F(SecretServiceKeychainTest, BusAddressLeadingNowhereMeansUnavailable) {
  qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + runtime_.filePath("no-such-bus").toUtf8());
  SecretServiceKeychain k("com.pellora.tests");
  expectUnavailable(k);
}

TEST_F(SecretServiceKeychainTest, SilentBusIsGivenUpOnAndNotAskedAgain) {
  // A socket that takes connections and never answers: the D-Bus handshake stalls.
  const QByteArray path = runtime_.filePath("bus").toUtf8();
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  ASSERT_LT(size_t(path.size()), sizeof(addr.sun_path));
  memcpy(addr.sun_path, path.constData(), size_t(path.size()));
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)), 0);
  ASSERT_EQ(::listen(fd, 8), 0);
  EXPECT_TRUE(SecretServiceKeychain::sessionBusConfigured()) << "XDG_RUNTIME_DIR/bus is where a bus would be";

  SecretServiceKeychain k("com.pellora.tests", 200);
  QByteArray data;
  EXPECT_EQ(k.copyMatching("env_service", "env_account", &data), Status::Unavailable);
  // Given up on: later calls answer at once instead of waiting again.
  expectUnavailable(k);
  ::close(fd);
}

}  // namespace
