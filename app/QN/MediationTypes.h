#pragma once
// The advertising format and the record every ad event carries to listeners.

#include <QString>

enum class AD_FORMAT { SPLASH, BANNER, NATIVE, INTERSTITIAL, REWARDED_VIDEO, UNKNOWN };

// "splash", "banner", "native", "interstitial", "rewarded_video"; anything else is UNKNOWN.
inline AD_FORMAT adFormatFromText(const QString& text) {
  if (text == QLatin1String("splash")) return AD_FORMAT::SPLASH;
  if (text == QLatin1String("banner")) return AD_FORMAT::BANNER;
  if (text == QLatin1String("native")) return AD_FORMAT::NATIVE;
  if (text == QLatin1String("interstitial")) return AD_FORMAT::INTERSTITIAL;
  if (text == QLatin1String("rewarded_video")) return AD_FORMAT::REWARDED_VIDEO;
  return AD_FORMAT::UNKNOWN;
}

struct MediationInfo {
  QString key;
  AD_FORMAT foramt = AD_FORMAT::UNKNOWN;
};
