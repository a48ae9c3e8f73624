/*
 * Builds the shared colours, fonts and widget styles on request. Apart from the one-time font
 * registration nothing is kept here, so a widget styled earlier keeps the values it was given
 * then. font() registers the Roboto files before it builds a font; prepareFontsAhead() does that
 * work earlier on a worker, then loads the faces on the main thread in small steps.
 */
#include "Common/View/Theme.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QTimer>
#include <QLabel>
#include <QPalette>
#include <QProgressBar>
#include <QPushButton>
#include <QWidget>

#include <optional>

#include "Common/Extension/UIColorExtension.h"
#include "Core/UtilsStore.h"
#include "platform/foundation/Dispatch.h"

namespace Theme {
namespace {

// Where Debian's fonts-roboto puts the faces.
constexpr const char* kRobotoDir = "/usr/share/fonts/truetype/roboto/unhinted/RobotoTTF/";

// An empty result means the name is not one of the four faces, which font() takes as the sign to
// fall back to DejaVu Sans.
std::optional<QFont::Weight> weightOf(const QString& name) {
  if (name == kBlack) return QFont::Black;
  if (name == kBold) return QFont::Bold;
  if (name == kMedium) return QFont::Medium;
  if (name == kRegular) return QFont::Normal;
  return std::nullopt;
}

QString rgba(const QColor& c) {
  return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha());
}

}  // namespace

QString cssColor(const QColor& color) { return rgba(color); }

QColor themeGreen() { return UtilsStore::themeGreenColor(); }
QList<QColor> themeGradient() { return UtilsStore::themeGradientColors(); }
QColor background() { return QColor(0, 0, 0); }

QColor textColor(qreal alpha) {
  QColor c(255, 255, 255);
  // Clamped because setAlphaF() accepts only 0 to 1: an alpha of 1.2 gives opaque white, -1 a
  // fully clear one.
  c.setAlphaF(float(std::clamp<qreal>(alpha, 0, 1)));
  return c;
}

QColor textOnThemeColor() { return QColor(0, 0, 0); }

QColor dimmingColor() { return dimColor(0.5); }

QColor dimColor(qreal alpha) {
  QColor c(0, 0, 0);
  c.setAlphaF(float(std::clamp<qreal>(alpha, 0, 1)));
  return c;
}

QColor sheetBackground() { return UIColor::fromHex(QStringLiteral("#272727")); }
QColor cardBackground() { return UIColor::fromHex(QStringLiteral("#282828")); }
QColor separatorColor() { return UIColor::fromHex(QStringLiteral("#3E3E3E")); }
QColor rulerEndMarkColor() { return QColor(255, 0, 0); }
QColor panelColor() { return QColor::fromRgbF(0.15f, 0.15f, 0.15f); }
QColor fillColor(qreal alpha) { return textColor(alpha); }

QColor accentColor(qreal alpha) {
  QColor c = themeGreen();
  // Replaces the alpha the accent came with rather than multiplying it.
  c.setAlphaF(float(std::clamp<qreal>(alpha, 0, 1)));
  return c;
}

QColor placeholderTextColor() { return QColor::fromRgbF(0.5f, 0.5f, 0.5f); }

QColor popoverBackground() { return UIColor::fromHex(QStringLiteral("#1A1A1A")); }

// A function-local static is initialised by one thread while others wait, so a font() call on the
// main thread during prepareFontsAhead() blocks until the worker has registered the faces. The
// result is kept too: a face missing at the first call is not tried again.
bool registerFonts() {
  // Once: the first face asked for registers them (a launch that shows no text before its
  // first picture does not start the font database for nothing).
  static const bool all = [] {
    bool found = true;
    for (const QString& name : {kRegular, kMedium, kBold, kBlack}) {
      const int id = QFontDatabase::addApplicationFont(QString::fromLatin1(kRobotoDir) + name + QStringLiteral(".ttf"));
      if (id < 0) {
        qWarning("theme: the font %s is missing (fonts-roboto); DejaVu Sans stands in", qPrintable(name));
        // The loop goes on after a missing face, so the others are still registered and each
        // absent one gets its own console line.
        found = false;
      }
    }
    return found;
  }();
  return all;
}

namespace {
// Loads a face's engine on the main thread (engines are each thread's own), one face a turn.
void loadFaces(int from) {
  const QString faces[] = {kRegular, kMedium, kBold, kBlack};
  if (from >= int(std::size(faces))) return;
  // Measuring a text makes Qt load the font's engine; building the QFont alone would not.
  QFontMetricsF(font(faces[from], 14)).horizontalAdvance(QStringLiteral("Ag"));
  // A zero timer returns to the event loop between faces, so input and painting get a turn; the
  // chain ends when the index reaches 4. With qApp as the context, a pending step is dropped once
  // the application object is gone.
  QTimer::singleShot(0, qApp, [from] { loadFaces(from + 1); });
}
}  // namespace

void prepareFontsAhead() {
  // The font database is safe to use from any thread; its system list is read once for all.
  platform::Dispatch::global([] {
    // Both slow parts finish here before the main thread is asked to load faces, so loadFaces()
    // finds the registration already done.
    registerFonts();
    QFontDatabase::families();
    platform::Dispatch::main([] { loadFaces(0); });
  });
}

QFont font(const QString& name, qreal size) {
  registerFonts();
  QFont f;
  // The four names share the one family "Roboto" and differ only in weight, so the weight picks
  // the face.
  if (const std::optional<QFont::Weight> weight = weightOf(name)) {
    // Roboto has no emoji; the colour font has digits and a few signs of its own (for keycap
    // sequences), so it comes after Roboto, never first.
    f.setFamilies({QStringLiteral("Roboto"), QStringLiteral("Noto Color Emoji"), QStringLiteral("DejaVu Sans")});
    f.setWeight(*weight);
  } else {
    qWarning("theme: no font is named \"%s\"; DejaVu Sans stands in", qPrintable(name));
    f.setFamilies({QStringLiteral("DejaVu Sans")});
    f.setWeight(QFont::Normal);
  }
  // Qt refuses a pixel size of 0 or less, so 0.3 becomes 1; 14.5 rounds to 15.
  f.setPixelSize(std::max(1, qRound(size)));
  return f;
}

void setScreenBackground(QWidget* view) {
  QPalette p = view->palette();
  p.setColor(QPalette::Window, background());
  view->setPalette(p);
  // A plain child widget does not paint its palette's window colour unless it is told to fill its
  // background.
  view->setAutoFillBackground(true);
}

QLabel* makeLabel(const QString& text, const QFont& font, QWidget* parent, const QColor& color) {
  auto* label = new QLabel(parent);
  label->setTextFormat(Qt::PlainText);
  label->setText(text);
  label->setFont(font);
  label->setAlignment(Qt::AlignCenter);
  label->setWordWrap(true);
  QPalette p = label->palette();
  p.setColor(QPalette::WindowText, color);
  label->setPalette(p);
  // Inside a button a label would take the button's roles and draw in ButtonText.
  label->setForegroundRole(QPalette::WindowText);
  return label;
}

void styleProgressBar(QProgressBar* bar, int height) {
  bar->setTextVisible(false);
  bar->setFixedHeight(height);
  // Half the height makes the ends half circles: the default 6 gives 3.
  const int radius = height / 2;
  // The two-string arg() fills %1 and %2 in one pass, and the last arg() fills both places of %3.
  // The accent is read now, so showing a changed accent takes another call.
  bar->setStyleSheet(QStringLiteral("QProgressBar { background: %1; border: none; border-radius: %3px; }"
                                    "QProgressBar::chunk { background: %2; border-radius: %3px; }")
                         .arg(rgba(textColor(0.157)), rgba(themeGreen()))
                         .arg(radius));
}

void stylePrimaryButton(QPushButton* button, const QFont& font, int height) {
  // The corner radius below is half this height, 25 for 50. Giving the button another height later
  // would leave the radius behind, so call this again instead.
  button->setFixedHeight(height);
  button->setFont(font);
  button->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: %3px; }")
                            .arg(rgba(themeGreen()), rgba(textOnThemeColor()))
                            .arg(height / 2));
}

QColor loadingBackdrop() { return QColor(0, 0, 0, 204); }
QColor loadingSquare() { return QColor(0x19, 0x19, 0x19); }
QList<QColor> guideOverlayFade() {
  QColor grey = UIColor::fromHex(QStringLiteral("#424549"));
  grey.setAlphaF(0);
  QColor dark = UIColor::fromHex(QStringLiteral("#222426"));
  dark.setAlphaF(0.75);
  return {Qt::transparent, grey, dark, QColor(Qt::black)};
}
QList<QColor> guidePageFade() {
  QColor clearBlack(Qt::black);
  clearBlack.setAlphaF(0);
  QColor dark = UIColor::fromHex(QStringLiteral("#030303"));
  dark.setAlphaF(0.75);
  return {clearBlack, clearBlack, dark, UIColor::fromHex(QStringLiteral("#010202")), QColor(Qt::black)};
}
QList<QColor> guideButtonBorder() { return {textColor(0), textColor(1), textColor(0)}; }
// This constructor takes the alpha as an integer: 0.6 * 255 = 153.
QColor noNetworkBox() { return QColor(75, 88, 56, qRound(0.6 * 255)); }
QColor noNetworkBorder() { return textColor(0.09); }
QColor toastBackground() { return QColor(0x28, 0x28, 0x28); }
QColor toastBorder() { return textColor(0.2); }
QColor placeholder() { return textColor(0.05); }
QColor boyColor() { return UIColor::fromHex(QStringLiteral("#35B5FE")); }
QColor girlColor() { return UIColor::fromHex(QStringLiteral("#FF81EB")); }
QColor slotBackground() { return textColor(0.1); }
QColor toolCardBackground() { return UIColor::fromHex(QStringLiteral("#191919")); }
QColor hotBadgeBackground() { return UIColor::fromHex(QStringLiteral("#F18F1D")); }
QColor slotBandColor() {
  QColor c = themeGreen();
  // The two strengths multiply: 0.3 * 0.5 = 0.15, about 38 of 255.
  c.setAlphaF(0.3 * 0.5);
  return c;
}

}  // namespace Theme
