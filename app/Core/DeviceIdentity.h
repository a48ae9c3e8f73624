#pragma once
// The stable device identifier and account token (kept in the user defaults and mirrored
// in the keychain), the two parameter dictionaries that describe the installation and the
// device in every configuration request, event record and upload, and the small probes
// they are made of.

#include <QByteArray>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <optional>

// The device identifier: 32 upper-case hex digits (or "AAA" and a time when no UUID can be
// had); created and stored at the first call, the same for ever after. Thread-safe: two
// threads asking at the first start get the same value.
QString deviceId();
// The account token, a lower-case UUID text; created and stored at the first call.
QString appAccountToken();

// Extra parameters sent whole as "extend" of the configuration request; empty at start.
// Thread-safe.
QVariantMap extendParams();
void setExtendParam(const QString& key, const QVariant& value);

// The installation parameters ("runtime" of requests and records), built fresh each call.
QVariantMap commonParams();
// The device description ("device" of requests and uploads); every value is text.
QVariantMap headerParams();

// Whether a VPN-like interface ("tap", "tun", "ppp" in its name) carries traffic.
bool isVpnOn();
// ISO country of the first SIM carrier that has one, upper case; empty when none.
QString simCountryCode();
// "CFBundleVersion" read as a decimal integer; 0 when it is not one.
qint64 appBuildNumber();
// Now, "yyyy-MM-dd HH:mm:ss" in the device's time zone and locale.
QString currentDateText();
// The preferred language as language "_" region ("zh-Hans-CN" gives "zh_CN").
QString languageCode();

// Adds a generic-password item; true when it is there afterwards holding `data` (an item
// already holding exactly these bytes counts as saved; one holding others does not).
bool saveToKeychain(const QByteArray& data, const QString& service, const QString& account);
// The data of the generic-password item, or none.
std::optional<QByteArray> loadFromKeychain(const QString& service, const QString& account);

// The A/B tag carried as "ab_test". The A/B keeper registers itself here; until it does
// the tag is empty.
void setAbTestTagSource(std::function<QString()> source);
