#pragma once
// The vocabulary of the advertising layer: the ad format, the record every ad event carries
// to listeners, the kinds of ad event, the platform short names, and the placement keys and
// scenes the screens pass to the mediation manager.

#include <QString>
#include <QStringList>

#include <optional>

enum class AD_FORMAT { SPLASH, BANNER, NATIVE, INTERSTITIAL, REWARDED_VIDEO, UNKNOWN };

// The exact, case-sensitive raw texts "splash", "banner", "native", "interstitial",
// "rewarded_video", "unknown"; any other text is no format.
std::optional<AD_FORMAT> adFormat(const QString& raw);
// As above, with no format read as UNKNOWN (how every user of the parse treats it).
inline AD_FORMAT adFormatFromText(const QString& raw) { return adFormat(raw).value_or(AD_FORMAT::UNKNOWN); }
// The raw text of a format.
QString adFormatText(AD_FORMAT format);
// The printed case name: "SPLASH", ... "UNKNOWN".
QString adFormatCaseName(AD_FORMAT format);

// What every listener operation receives. The field is spelt `foramt`.
struct MediationInfo {
  QString key;
  AD_FORMAT foramt = AD_FORMAT::UNKNOWN;
};

// The kinds of ad event; their texts are the second keys of the "mediation" records.
enum class MediationEvent { request, loaded, load_failed, show_failed, impression, clicked, rewarded, paid, close };
using AdEventKind = MediationEvent;
QString adEventKindText(MediationEvent kind);

// Short names of the advertising platforms by index: 0 the mediation platform, 1 to 13 the
// networks it serves (3 its own), 14 "unknown"; any other index reads as 1.
QString mediationPlatformName(quint8 index);
// Entries 1 to 13, in order: the known names of serving networks.
const QStringList& platformList();

// Placement keys.
struct AdKey {
  static inline const QString splash = QStringLiteral("page_ad_splash");
  static inline const QString newUser = QStringLiteral("page_ad_new");
  static inline const QString inter = QStringLiteral("page_ad_inter");
  static inline const QString reward = QStringLiteral("page_ad_reward");
};

// The moments at which a placement may be loaded.
struct RequestScene {
  static inline const QString application = QStringLiteral("application");
  static inline const QString splash = QStringLiteral("splash");
  static inline const QString impression = QStringLiteral("impression");
  static inline const QString mainCreate = QStringLiteral("main_create");
  static inline const QString mainClick = QStringLiteral("main_click");
  static inline const QString allClick = QStringLiteral("all_click");
  static inline const QString chatClick = QStringLiteral("chat_click");
  static inline const QString aiSuccess = QStringLiteral("ai_success");
  static inline const QString selectClick = QStringLiteral("select_click");
  static inline const QString sizeClick = QStringLiteral("size_click");
};

// The moments at which a placement may be shown.
struct ShowScene {
  static inline const QString splashComplete = QStringLiteral("splash_complete");
  static inline const QString main = QStringLiteral("main");
  static inline const QString mainClick = QStringLiteral("main_click");
  static inline const QString allClick = QStringLiteral("all_click");
  static inline const QString chatClick = QStringLiteral("chat_click");
  static inline const QString aiSuccess = QStringLiteral("ai_success");
  static inline const QString selectClick = QStringLiteral("select_click");
  static inline const QString sizeClick = QStringLiteral("size_click");
};
