#pragma once
// Screen metrics and theme values shared by every screen, and the favourites notification
// name. The user-defaults getters of UtilsStore live in Core/UtilsKV.h (included here).
//
// The metrics are read from the device profile at each call rather than frozen at first
// use: the window reports the profile's safe area, so a metric read before the window
// exists must not lock in a fallback. All of them are in points.

#include <QColor>
#include <QList>
#include <QString>

#include "Core/UtilsKV.h"

// Posted by the favourites store after each change; the home screens observe it.
inline const QString kFavoritesUpdate = QStringLiteral("kFavoritesUpdate");

namespace UtilsStore {

qreal screenWidth();
qreal screenHeight();
qreal screenScale();
// The window's top safe-area inset when above 0, else 20.
qreal statusBarHeight();
// The window's bottom safe-area inset.
qreal bottomSafeInset();
// 0 when there is no bottom inset, else 20 (added to the heights of bottom bars).
qreal bottomExtraHeight();
qreal navBarHeight();  // 44
qreal topBarHeight();  // navBarHeight + statusBarHeight
qreal tabBarHeight();  // bottomSafeInset + 69

QList<QColor> themeGradientColors();  // "#FCAD94" then "#B8F95B"
QList<QColor> fadeWhiteColors();      // clear white, white, clear white
QColor themeGreenColor();             // "#B8F75A"

// The same values under the names some screens use.
inline qreal navigationBarHeight() { return navBarHeight(); }
inline qreal bottomExtra() { return bottomExtraHeight(); }
inline QColor accentColor() { return themeGreenColor(); }

}  // namespace UtilsStore

inline qreal screenWidth() { return UtilsStore::screenWidth(); }
inline qreal screenHeight() { return UtilsStore::screenHeight(); }
inline qreal screenScale() { return UtilsStore::screenScale(); }
// The product-name watermark's gradient: the theme gradient.
inline QList<QColor> watermarkGradientColors() { return UtilsStore::themeGradientColors(); }
