#include "Core/DeviceIdentity.h"

#include <QDateTime>
#include <QLocale>
#include <QStringDecoder>
#include <QUuid>

#include <mutex>

#include "Core/NetworkMonitor.h"
#include "Core/UtilsKV.h"
#include "Core/UtilsWindow.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/Keychain.h"
#include "platform/foundation/ProxySettings.h"
#include "platform/foundation/Scheduler.h"
#include "platform/foundation/Telephony.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/VendorIdentifier.h"

using platform::Keychain;
using platform::UserDefaults;

namespace {

const QString kDeviceIdKey = QStringLiteral("key_device_id");
const QString kSavedToKeychainKey = QStringLiteral("has_save_to_keychain");
const QString kAccountTokenKey = QStringLiteral("key_app_acount_token");
const QString kDeviceService = QStringLiteral("env_service");
const QString kDeviceAccount = QStringLiteral("env_account");
const QString kTokenService = QStringLiteral("service_app_token");
const QString kTokenAccount = QStringLiteral("acctount_app_token");

std::mutex g_deviceIdMutex;
std::mutex g_tokenMutex;
std::mutex g_extendMutex;
QVariantMap g_extendParams;
std::mutex g_abTestMutex;
std::function<QString()> g_abTestTag;

qint64 nowMs() { return platform::Scheduler::shared().wallClockMs(); }

// Every write here reaches the disk at once (the user defaults flush on each change);
// writing a value that is already stored would only rewrite the file.
void store(const QString& key, const QVariant& value) {
  UserDefaults& d = UserDefaults::standard();
  if (d.contains(key) && d.object(key) == value) return;
  d.set(key, value);
}

// The item's bytes as a non-empty text, or nothing.
QString keychainText(const QString& service, const QString& account) {
  const std::optional<QByteArray> data = loadFromKeychain(service, account);
  if (!data || data->isEmpty()) return {};
  QStringDecoder utf8(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
  const QString text = utf8(*data);
  return utf8.hasError() ? QString() : text;
}

// The platform's UUID text: upper case with hyphens.
QString uuidText(const QUuid& u) { return u.isNull() ? QString() : u.toString(QUuid::WithoutBraces).toUpper(); }

// Stands in for the marketing model name until the window helpers provide it: the raw
// machine identifier, which the model table passes through unchanged when it knows no name.

}  // namespace

QString deviceId() {
  std::lock_guard lock(g_deviceIdMutex);
  const QString stored = UtilsKV::getString(kDeviceIdKey, QString());
  const bool saved = UtilsKV::getBool(kSavedToKeychainKey, false);
  if (!stored.isEmpty()) {
    if (!saved) store(kSavedToKeychainKey, saveToKeychain(stored.toUtf8(), kDeviceService, kDeviceAccount));
    return stored;
  }

  const QString kept = keychainText(kDeviceService, kDeviceAccount);
  if (!kept.isEmpty()) {
    store(kDeviceIdKey, kept);
    store(kSavedToKeychainKey, true);
    return kept;
  }

  QString id = uuidText(platform::VendorIdentifier::current()).remove('-');
  if (id.isEmpty()) id = uuidText(QUuid::createUuid()).remove('-');
  if (id.isEmpty()) id = QStringLiteral("AAA") + QString::number(nowMs());
  store(kDeviceIdKey, id);
  store(kSavedToKeychainKey, saveToKeychain(id.toUtf8(), kDeviceService, kDeviceAccount));
  return id;
}

QString appAccountToken() {
  std::lock_guard lock(g_tokenMutex);
  QString token = UtilsKV::getString(kAccountTokenKey, QString());
  if (token.isEmpty()) token = keychainText(kTokenService, kTokenAccount);
  if (token.isEmpty()) token = uuidText(platform::VendorIdentifier::current());
  if (token.isEmpty()) token = uuidText(QUuid::createUuid());
  store(kAccountTokenKey, token);
  // An item already there stays as it is; the token in the defaults is the one in use.
  saveToKeychain(token.toUtf8(), kTokenService, kTokenAccount);
  return token.toLower();
}

QVariantMap extendParams() {
  std::lock_guard lock(g_extendMutex);
  return g_extendParams;
}

void setExtendParam(const QString& key, const QVariant& value) {
  std::lock_guard lock(g_extendMutex);
  g_extendParams.insert(key, value);
}

void setAbTestTagSource(std::function<QString()> source) {
  std::lock_guard lock(g_abTestMutex);
  g_abTestTag = std::move(source);
}

static QString abTestTag() {
  std::function<QString()> source;
  {
    std::lock_guard lock(g_abTestMutex);
    source = g_abTestTag;
  }
  return source ? source() : QString();
}

QVariantMap commonParams() {
  QVariantMap p;
  p.insert("ab_test", abTestTag());
  p.insert("app_version", appBuildNumber());
  p.insert("date", currentDateText());
  p.insert("did", deviceId());
  p.insert("ip_country", UtilsKV::getString("ip_country", QString()));
  p.insert("network", networkTypeText());
  p.insert("sim_country", simCountryCode());
  p.insert("time", nowMs());
  p.insert("referrer", QStringLiteral("AS"));
  p.insert("vpn", isVpnOn());
  return p;
}

QVariantMap headerParams() {
  QVariantMap p;
  p.insert("brand", QStringLiteral("Apple"));
  p.insert("model", deviceModelName());
  p.insert("channel", QStringLiteral("AS"));
  p.insert("did", deviceId());
  p.insert("sys_version", QStringLiteral("iOS ") + platform::DeviceProfile::current().systemVersion);
  p.insert("language", languageCode());
  p.insert("app_account_token", appAccountToken());
  // The generic model of the device this window stands for.
  p.insert("device", QStringLiteral("iPhone"));
  return p;
}

bool isVpnOn() {
  // Asked by every event record: the interfaces as last read, never a wait for the kernel.
  for (const QString& name : platform::ProxySettings::recentScopedInterfaceNames()) {
    if (name.contains(QLatin1String("tap")) || name.contains(QLatin1String("tun")) ||
        name.contains(QLatin1String("ppp")))
      return true;
  }
  return false;
}

QString simCountryCode() {
  for (const platform::Telephony::Service& s : platform::Telephony::services()) {
    if (s.isoCountryCode && !s.isoCountryCode->isEmpty() && *s.isoCountryCode != QLatin1String("--"))
      return s.isoCountryCode->toUpper();
  }
  return {};
}

qint64 appBuildNumber() {
  const QString text = platform::Bundle::main().buildVersion();
  // A whole decimal number, an optional sign before it, nothing else.
  const qsizetype digitsFrom = text.startsWith(QLatin1Char('+')) || text.startsWith(QLatin1Char('-')) ? 1 : 0;
  if (text.size() == digitsFrom) return 0;
  for (qsizetype i = digitsFrom; i < text.size(); ++i)
    if (text[i] < QLatin1Char('0') || text[i] > QLatin1Char('9')) return 0;
  bool ok = false;
  const qint64 n = text.toLongLong(&ok);
  return ok ? n : 0;
}

QString currentDateText() {
  return QLocale::system().toString(QDateTime::fromMSecsSinceEpoch(nowMs()), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QString languageCode() {
  const QVariant stored = UserDefaults::standard().object(QStringLiteral("AppleLanguages"));
  // The preferred languages live in the user defaults where the system put them; here the
  // system's own list stands in until something is stored.
  QStringList languages = stored.isValid() ? stored.toStringList() : QLocale::system().uiLanguages();
  // The C and POSIX locales name no language at all.
  languages.removeIf([](const QString& l) { return l == QLatin1String("C") || l == QLatin1String("POSIX"); });
  if (languages.isEmpty()) return {};
  const QString first = languages.first();
  const QStringList parts = first.split('-', Qt::SkipEmptyParts);
  if (parts.size() < 2) return first;
  return parts.first() + '_' + parts.last();
}

bool saveToKeychain(const QByteArray& data, const QString& service, const QString& account) {
  Keychain& keychain = Keychain::shared();
  const Keychain::Status status = keychain.add(service, account, data);
  if (status == Keychain::Status::Success) return true;
  if (status != Keychain::Status::DuplicateItem) return false;
  // The add fails on an existing item; one that already holds these bytes is what the
  // caller wanted, and must not make it retry on every call.
  QByteArray existing;
  return keychain.copyMatching(service, account, &existing) == Keychain::Status::Success && existing == data;
}

std::optional<QByteArray> loadFromKeychain(const QString& service, const QString& account) {
  QByteArray data;
  if (Keychain::shared().copyMatching(service, account, &data) != Keychain::Status::Success) return std::nullopt;
  return data;
}
