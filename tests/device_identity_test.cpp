// Device identifier, account token, the parameter dictionaries and their probes.
#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUuid>

#include <atomic>
#include <thread>
#include <vector>

#include "Core/DeviceIdentity.h"
#include "Core/UtilsWindow.h"
#include "Core/NetworkMonitor.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Keychain.h"
#include "platform/foundation/PathMonitor.h"
#include "platform/foundation/ProxySettings.h"
#include "platform/foundation/Scheduler.h"
#include "platform/foundation/Telephony.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/VendorIdentifier.h"
#include "support/ScopedShared.h"

using platform::InMemoryKeychain;
using platform::Keychain;
using platform::UserDefaults;

namespace {

// The two shapes differ on purpose: the device identifier is 32 upper-case digits without dashes,
// the account token a dashed lower-case UUID.
const QRegularExpression kHex32(QStringLiteral("^[0-9A-F]{32}$"));
const QRegularExpression kLowerUuid(QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$"));

// Gives each test its own defaults file, an in-memory keychain and a known machine id. Between
// them these are the places an identifier can come from, so a test picks the source by filling or
// emptying them.
class DeviceIdentityTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    // Points the shared defaults at the temporary directory, so nothing is read from or written to
    // the user's own file.
    UserDefaults::resetStandardForTesting(dir_.filePath("defaults.json"));
    setMachineId("3d1219c7c4c5404aaa1f6d2a48adfda4");
  }
  void TearDown() override {
    // Leaves the file in the temporary directory before dir_ is destroyed and the directory
    // removed.
    UserDefaults::resetStandardForTesting();
    platform::VendorIdentifier::setMachineIdPathsForTesting({"/etc/machine-id", "/var/lib/dbus/machine-id"});
  }

  // Truncates the file, so a second call replaces the machine id, and sets the path again, so it
  // also works after noMachineId(). The newline is part of the file, as in a real machine-id.
  void setMachineId(const QByteArray& id) {
    QFile f(dir_.filePath("machine-id"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(id + "\n");
    f.close();
    platform::VendorIdentifier::setMachineIdPathsForTesting({dir_.filePath("machine-id")});
  }
  // Names a file that no test creates, so the lookup finds nothing.
  void noMachineId() { platform::VendorIdentifier::setMachineIdPathsForTesting({dir_.filePath("absent")}); }

  // What a reinstall does: the application's defaults are gone, the keychain is not.
  void reinstall() {
    UserDefaults::resetStandardForTesting();  // the application ends, writing what it holds
    // Has to follow the reset above: that writes the old values out and would bring the file back
    // if it were removed first.
    QFile::remove(dir_.filePath("defaults.json"));
    UserDefaults::resetStandardForTesting(dir_.filePath("defaults.json"));
  }

  UserDefaults& defaults() { return UserDefaults::standard(); }
  InMemoryKeychain& keychain() { return keychain_.fake; }
  QByteArray deviceItem() { return keychain().item("env_service", "env_account").value_or("<none>"); }

  QTemporaryDir dir_;
  ScopedShared<Keychain, InMemoryKeychain> keychain_;
};

TEST_F(DeviceIdentityTest, FreshInstallCreatesStoresAndMirrorsTheIdentifier) {
  const QString id = deviceId();
  EXPECT_TRUE(kHex32.match(id).hasMatch()) << id.toStdString();
  EXPECT_EQ(defaults().stringForKey("key_device_id"), id);
  EXPECT_TRUE(defaults().boolForKey("has_save_to_keychain"));
  EXPECT_EQ(deviceItem(), id.toUtf8());

  // Counts are taken after the first call, so the checks below concern the second call alone: it
  // must neither add to the keychain nor read from it.
  const int adds = keychain().addCount(), copies = keychain().copyCount();
  EXPECT_EQ(deviceId(), id);
  EXPECT_EQ(keychain().addCount(), adds) << "a saved identifier is only read from the defaults";
  EXPECT_EQ(keychain().copyCount(), copies);
}

TEST_F(DeviceIdentityTest, VendorIdentifierIsStablePerMachineAndNeverTheRawMachineId) {
  const QString first = deviceId();
  // Written in upper case because the identifier is; the lower-case form could never be found in
  // it and the check would prove nothing.
  EXPECT_FALSE(first.contains("3D1219C7C4C5404AAA1F6D2A48ADFDA4"));
  // Everything wiped, keychain included: the same machine gives the same identifier.
  keychain().clear();
  reinstall();
  EXPECT_EQ(deviceId(), first);
  // Both stores are emptied again, since a saved identifier would be returned without looking at
  // the new machine id.
  keychain().clear();
  reinstall();
  setMachineId("0000000000000000000000000000beef");
  EXPECT_NE(deviceId(), first);
}

TEST_F(DeviceIdentityTest, WithoutMachineIdEachFreshInstallGetsARandomIdentifier) {
  noMachineId();
  const QString first = deviceId();
  EXPECT_TRUE(kHex32.match(first).hasMatch());
  // Without this the keychain would hand the first identifier back and the two would be equal.
  keychain().clear();
  reinstall();
  EXPECT_NE(deviceId(), first);
}

TEST_F(DeviceIdentityTest, ReinstallTakesBothValuesBackFromTheKeychain) {
  // The fixture's machine id is still there, so this also shows that a keychain value wins over
  // deriving one from the machine.
  keychain().setItem("env_service", "env_account", "0123456789ABCDEF0123456789ABCDEF");
  keychain().setItem("service_app_token", "acctount_app_token", "6A1D3C0E-5B7F-4E2A-9C8D-1F2E3A4B5C6D");

  EXPECT_EQ(deviceId(), "0123456789ABCDEF0123456789ABCDEF");
  EXPECT_EQ(defaults().stringForKey("key_device_id"), "0123456789ABCDEF0123456789ABCDEF");
  EXPECT_TRUE(defaults().boolForKey("has_save_to_keychain"));

  // Only the returned text is lower-cased; the defaults receive the value just as the keychain
  // held it.
  EXPECT_EQ(appAccountToken(), "6a1d3c0e-5b7f-4e2a-9c8d-1f2e3a4b5c6d");
  EXPECT_EQ(defaults().stringForKey("key_app_acount_token"), "6A1D3C0E-5B7F-4E2A-9C8D-1F2E3A4B5C6D")
      << "the stored token keeps its case";
}

TEST_F(DeviceIdentityTest, KeychainDataThatIsNotTextIsIgnored) {
  noMachineId();
  // These three bytes are not valid UTF-8. They are passed over as an identifier but still occupy
  // the item, so the new identifier is used without being mirrored.
  keychain().setItem("env_service", "env_account", QByteArray("\xff\xfe\xfd", 3));
  const QString id = deviceId();
  EXPECT_TRUE(kHex32.match(id).hasMatch());
  EXPECT_FALSE(defaults().boolForKey("has_save_to_keychain")) << "the add fails on the item that is there";
}

TEST_F(DeviceIdentityTest, UnavailableKeychainRetriesTheWriteUntilItSucceeds) {
  // The identifier must still be made and kept in the defaults; only the mirroring stays open,
  // which the false flag records.
  keychain().setAvailable(false);
  const QString id = deviceId();
  EXPECT_TRUE(kHex32.match(id).hasMatch());
  EXPECT_FALSE(defaults().boolForKey("has_save_to_keychain"));

  // The counter also counts adds that fail, so it shows the retry although nothing gets stored.
  const int adds = keychain().addCount();
  EXPECT_EQ(deviceId(), id);
  EXPECT_EQ(keychain().addCount(), adds + 1) << "each call tries the keychain again";

  keychain().setAvailable(true);
  EXPECT_EQ(deviceId(), id);
  EXPECT_TRUE(defaults().boolForKey("has_save_to_keychain"));
  EXPECT_EQ(deviceItem(), id.toUtf8());
  // Once an add has succeeded the retries stop: a further call leaves the count where it is.
  const int afterSave = keychain().addCount();
  deviceId();
  EXPECT_EQ(keychain().addCount(), afterSave);
}

// In both cases the add meets an existing item. What decides is its content: the same identifier
// counts as saved, a different one leaves the flag false and the item untouched.
TEST_F(DeviceIdentityTest, AnItemAlreadyHoldingTheIdentifierCountsAsSaved) {
  struct Case {
    const char* name;
    QByteArray inKeychain;
    bool saved;
  } cases[] = {
      {"same value", "FEEDFACEFEEDFACEFEEDFACEFEEDFACE", true},
      {"other value", "0000000000000000000000000000000A", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    keychain().clear();
    // Clears the flag and the identifier of the previous case, which the defaults would otherwise
    // still hold.
    reinstall();
    keychain().setItem("env_service", "env_account", c.inKeychain);
    defaults().set("key_device_id", "FEEDFACEFEEDFACEFEEDFACEFEEDFACE");
    // Together with the line above, this is the state an earlier failed keychain write leaves
    // behind: an identifier without the saved flag.
    defaults().set("has_save_to_keychain", false);
    EXPECT_EQ(deviceId(), "FEEDFACEFEEDFACEFEEDFACEFEEDFACE") << "the defaults win over the keychain";
    EXPECT_EQ(defaults().boolForKey("has_save_to_keychain"), c.saved);
    EXPECT_EQ(deviceItem(), c.inKeychain) << "an add never overwrites";
  }
}

TEST_F(DeviceIdentityTest, TokenIsLowerCaseAndMirroredAndStable) {
  const QString token = appAccountToken();
  EXPECT_TRUE(kLowerUuid.match(token).hasMatch()) << token.toStdString();
  // Lower-cased before comparing, because the stored token may have another case than the returned
  // one.
  EXPECT_EQ(keychain().item("service_app_token", "acctount_app_token").value_or("").toLower(), token.toUtf8());
  EXPECT_EQ(appAccountToken(), token);

  // The keychain still holds the first token, so the next call shows that the defaults win. It
  // lowers the case of its result only and does not write that back.
  defaults().set("key_app_acount_token", "ABCDEF01-2345-6789-ABCD-EF0123456789");
  EXPECT_EQ(appAccountToken(), "abcdef01-2345-6789-abcd-ef0123456789");
  EXPECT_EQ(defaults().stringForKey("key_app_acount_token"), "ABCDEF01-2345-6789-ABCD-EF0123456789");
}

TEST_F(DeviceIdentityTest, TokenWorksWithoutKeychain) {
  // With nowhere to mirror the token, the second call can repeat it only from the defaults.
  keychain().setAvailable(false);
  const QString token = appAccountToken();
  EXPECT_TRUE(kLowerUuid.match(token).hasMatch());
  EXPECT_EQ(appAccountToken(), token);
}

TEST_F(DeviceIdentityTest, TwoThreadsAtFirstStartGetTheSameValues) {
  noMachineId();  // random UUIDs: a race would show as two different values
  // Several rounds, because a race may not show in a single one. Each starts as a fresh install,
  // so the values have to be created anew.
  for (int round = 0; round < 20; ++round) {
    keychain().clear();
    reinstall();
    constexpr int kThreads = 4;
    // A starting gate: each thread counts itself in and spins until all four are there, so that
    // their first calls overlap as closely as possible.
    std::atomic<int> ready{0};
    // Sized before the threads start, and each thread writes only its own element, so no lock is
    // needed. The main thread reads them after the joins.
    std::vector<QString> ids(kThreads), tokens(kThreads);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
      // The index is captured by value, since the loop changes it while the threads run.
      threads.emplace_back([&, i] {
        ++ready;
        while (ready.load() < kThreads) std::this_thread::yield();
        ids[i] = deviceId();
        tokens[i] = appAccountToken();
      });
    }
    for (auto& t : threads) t.join();
    for (int i = 1; i < kThreads; ++i) {
      ASSERT_EQ(ids[i], ids[0]) << "round " << round;
      ASSERT_EQ(tokens[i], tokens[0]) << "round " << round;
    }
    // The stored item must be the value the threads were given, not one that was created and then
    // discarded.
    EXPECT_EQ(deviceItem(), ids[0].toUtf8());
  }
}

// ---- parameter dictionaries ------------------------------------------------------

class ParamsTest : public DeviceIdentityTest {
 protected:
  // The base class prepares the defaults and keychain first. Then the probes get neutral answers:
  // build 42, one interface that is no VPN, and no SIM. Each test changes only what it is about.
  void SetUp() override {
    DeviceIdentityTest::SetUp();
    platform::Bundle::main().setInfoValueForTesting("CFBundleVersion", "42");
    platform::ProxySettings::setScopedInterfaceNamesForTesting(QStringList{"en0"});
    platform::Telephony::setServicesForTesting(QList<platform::Telephony::Service>{});
  }
  // std::nullopt takes the scripted answer away. An empty list would not do, because it is itself
  // an answer: no interfaces, or no SIM. The base class goes last, mirroring SetUp.
  void TearDown() override {
    platform::Bundle::main().reloadForTesting();
    platform::ProxySettings::setScopedInterfaceNamesForTesting(std::nullopt);
    platform::Telephony::setServicesForTesting(std::nullopt);
    setAbTestTagSource(nullptr);
    DeviceIdentityTest::TearDown();
  }
  platform::ScopedVirtualTime time_;
  ScopedShared<platform::PathSource, platform::ScriptedPathSource> path_;
};

TEST_F(ParamsTest, CommonParamsCarryTheInstallationOfThisMoment) {
  time_.scheduler.setWallClockMs(1'704'067'200'123LL);  // 2024-01-01 00:00:00.123 UTC
  defaults().set("ip_country", "DE");
  setAbTestTagSource([] { return QStringLiteral("exp_42_3"); });
  platform::Telephony::setServicesForTesting(QList<platform::Telephony::Service>{{QString("fr"), {}}});
  path_.fake.setSatisfied(true, platform::NetworkPath::Interface::WiFi);

  const QVariantMap p = commonParams();
  // A QVariantMap keeps its keys sorted, so the list is in alphabetical order. Comparing all of
  // them also catches a key that was added.
  EXPECT_EQ(p.keys(), (QStringList{"ab_test", "app_version", "date", "did", "ip_country", "network", "referrer",
                                   "sim_country", "time", "vpn"}));
  EXPECT_EQ(p["ab_test"], "exp_42_3");
  EXPECT_EQ(p["app_version"].toLongLong(), 42);
  // Formatted here in local time as well, so the test does not depend on the machine's time zone.
  EXPECT_EQ(p["date"], QDateTime::fromMSecsSinceEpoch(1'704'067'200'123LL).toString("yyyy-MM-dd HH:mm:ss"));
  EXPECT_EQ(p["did"], deviceId());
  EXPECT_EQ(p["ip_country"], "DE");
  EXPECT_EQ(p["network"], "WiFi");
  EXPECT_EQ(p["referrer"], "AS");
  EXPECT_EQ(p["sim_country"], "FR");
  EXPECT_EQ(p["time"].toLongLong(), 1'704'067'200'123LL);
  // Checked by type, because the text "false" would also convert to false in the next line.
  EXPECT_EQ(p["vpn"].metaType().id(), QMetaType::Bool);
  EXPECT_FALSE(p["vpn"].toBool());

  // Built fresh: the next call sees the new moment.
  time_.scheduler.advance(1500);
  // The clock has moved by 1500 ms, from ...200'123 to ...201'623. Network and interfaces change
  // too, so a value kept from the first call would show.
  path_.fake.setSatisfied(false);
  platform::ProxySettings::setScopedInterfaceNamesForTesting(QStringList{"en0", "utun3"});
  const QVariantMap later = commonParams();
  EXPECT_EQ(later["time"].toLongLong(), 1'704'067'201'623LL);
  EXPECT_EQ(later["network"], "notReachable");
  EXPECT_TRUE(later["vpn"].toBool());
}

TEST_F(ParamsTest, CommonParamsDefaults) {
  // No tag source, country or SIM has been set, and each of the three is then an empty text.
  const QVariantMap p = commonParams();
  EXPECT_EQ(p["ab_test"], "");
  EXPECT_EQ(p["ip_country"], "");
  EXPECT_EQ(p["sim_country"], "");
}

TEST_F(ParamsTest, HeaderParamsDescribeTheDeviceInTexts) {
  defaults().set("AppleLanguages", QStringList{"zh-Hans-CN", "en"});
  const QVariantMap h = headerParams();
  EXPECT_EQ(h.keys(), (QStringList{"app_account_token", "brand", "channel", "device", "did", "language", "model",
                                   "sys_version"}));
  // Each value has to be a text, unlike the common parameters, where vpn is a bool.
  for (auto it = h.begin(); it != h.end(); ++it)
    EXPECT_EQ(it.value().metaType().id(), QMetaType::QString) << it.key().toStdString();
  EXPECT_EQ(h["brand"], "Apple");
  EXPECT_EQ(h["channel"], "AS");
  EXPECT_EQ(h["did"], deviceId());
  EXPECT_EQ(h["app_account_token"], appAccountToken());
  EXPECT_EQ(h["language"], "zh_CN");
  EXPECT_TRUE(h["sys_version"].toString().startsWith("iOS "));
  EXPECT_EQ(h["device"], "iPhone");
  EXPECT_EQ(h["model"].toString(), deviceModelName());  // the marketing name, not the raw identifier
}

TEST_F(ParamsTest, ExtendParamsStartEmptyAndCollectEntries) {
  EXPECT_TRUE(extendParams().isEmpty());
  setExtendParam("install_id", "abc");
  EXPECT_EQ(extendParams(), (QVariantMap{{"install_id", "abc"}}));
}

// ---- probes -------------------------------------------------------------------------

TEST_F(ParamsTest, LanguageCode) {
  // Only the first language counts. Language and region are joined by an underscore and the script
  // between them drops out, so "zh-Hans-CN" gives "zh_CN". An empty part is skipped as well, as in
  // "pt--BR", and a language without a region stands alone.
  struct Case {
    QVariant languages;
    const char* expected;
  } cases[] = {
      {QStringList{"zh-Hans-CN", "en"}, "zh_CN"}, {QStringList{"en-US"}, "en_US"}, {QStringList{"en"}, "en"},
      {QStringList{"pt--BR"}, "pt_BR"},           {QStringList{}, ""},
      {QStringList{"C"}, ""},  // a bare machine's locale names no language
  };
  for (const Case& c : cases) {
    defaults().set("AppleLanguages", c.languages);
    EXPECT_EQ(languageCode(), c.expected) << c.languages.toStringList().join(',').toStdString();
  }
}

TEST_F(ParamsTest, VpnIsSeenInInterfaceNames) {
  // One matching name is enough, wherever it stands in the list. Case matters: "TUN0" is not taken
  // for a tunnel.
  struct Case {
    QStringList names;
    bool vpn;
  } cases[] = {
      {{"en0"}, false},         {{"en0", "utun3"}, true}, {{"tap0"}, true}, {{"ppp0"}, true},
      {{"TUN0", "eth0"}, false}, {{}, false},
  };
  for (const Case& c : cases) {
    platform::ProxySettings::setScopedInterfaceNamesForTesting(c.names);
    EXPECT_EQ(isVpnOn(), c.vpn) << c.names.join(',').toStdString();
  }
}

TEST_F(ParamsTest, SimCountryIsTheFirstRealCarrierCode) {
  using S = platform::Telephony::Service;
  // A missing code and the placeholder "--" are both passed over. The first real code is returned
  // in upper case, so "us" gives "US" and the "gb" after it is not looked at.
  struct Case {
    QList<S> services;
    const char* expected;
  } cases[] = {
      {{}, ""},
      {{S{QString("--"), {}}}, ""},
      {{S{std::nullopt, {}}, S{QString("--"), {}}, S{QString("us"), {}}, S{QString("gb"), {}}}, "US"},
  };
  for (const Case& c : cases) {
    platform::Telephony::setServicesForTesting(c.services);
    EXPECT_EQ(simCountryCode(), c.expected);
  }
}

TEST_F(ParamsTest, BuildNumberIsADecimalIntegerOrZero) {
  // The whole text must be an optional sign followed by ASCII digits. Nothing is trimmed or cut
  // short: "1.2" gives 0 and not 1, and " 12" gives 0. A number too large for 64 bits also gives 0
  // and not the largest value, and so does a missing entry.
  struct Case {
    QJsonValue text;
    qint64 expected;
  } cases[] = {
      {"12", 12}, {"1.2", 0}, {"+7", 7}, {"-3", -3}, {"", 0}, {" 12", 0}, {"12\n", 0}, {"99999999999999999999", 0},
      {"+", 0}, {"-", 0}, {"1a", 0}, {"+-1", 0}, {QString::fromUtf8("\u0663"), 0}, {QJsonValue::Undefined, 0},
  };
  for (const Case& c : cases) {
    platform::Bundle::main().setInfoValueForTesting("CFBundleVersion", c.text);
    EXPECT_EQ(appBuildNumber(), c.expected) << c.text.toString().toStdString();
  }
}

TEST_F(ParamsTest, NetworkTypeText) {
  using I = platform::NetworkPath::Interface;
  using R = platform::Telephony::RadioAccessTechnology;
  // The radio matters only on a cellular route: Wi-Fi with an LTE radio present is still "WiFi",
  // as are wired and other routes. Cellular without a known radio counts as not reachable, and so
  // does an unsatisfied path whatever its interface.
  struct Case {
    bool satisfied;
    I via;
    std::optional<R> radio;
    const char* expected;
  } cases[] = {
      {true, I::WiFi, R::LTE, "WiFi"},          {true, I::Wired, {}, "WiFi"},
      {true, I::Other, {}, "WiFi"},             {true, I::Cellular, R::LTE, "4G"},
      {true, I::Cellular, R::NR, "5G"},         {true, I::Cellular, R::NRNSA, "5G"},
      {true, I::Cellular, R::HSDPA, "3G"},      {true, I::Cellular, R::CDMAEVDORevB, "3G"},
      {true, I::Cellular, R::Edge, "2G"},       {true, I::Cellular, R::CDMA1x, "2G"},
      {true, I::Cellular, {}, "notReachable"},  {false, I::WiFi, {}, "notReachable"},
  };
  for (const Case& c : cases) {
    path_.fake.setSatisfied(c.satisfied, c.via);
    platform::Telephony::setServicesForTesting(QList<platform::Telephony::Service>{{QString("us"), c.radio}});
    EXPECT_EQ(networkTypeText(), c.expected) << "interface " << int(c.via);
  }
  // Two SIMs, the first without a radio: the second one's radio counts.
  platform::Telephony::setServicesForTesting(
      QList<platform::Telephony::Service>{{QString("us"), std::nullopt}, {QString("de"), R::LTE}});
  // Needed again because the last case of the loop left the path unsatisfied, which would give
  // "notReachable" whatever the radios are.
  path_.fake.setSatisfied(true, I::Cellular);
  EXPECT_EQ(networkTypeText(), "4G");
  platform::Telephony::setServicesForTesting(QList<platform::Telephony::Service>{});
  EXPECT_EQ(networkTypeText(), "notReachable") << "a cellular route without telephony";
}

}  // namespace
