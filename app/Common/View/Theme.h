#pragma once
// The look every screen shares: the theme's colours, the fonts by the names the design
// gives them ("Roboto-Bold" 24), and the shared style of the common widgets. Screens take
// their colours from here and write none of their own.

#include <QColor>
#include <QFont>
#include <QList>
#include <QString>

class QLabel;
class QProgressBar;
class QPushButton;
class QWidget;

namespace Theme {

// ---- Colours ----------------------------------------------------------------------
QColor themeGreen();               // the accent: UtilsStore::themeGreenColor()
QList<QColor> themeGradient();     // UtilsStore::themeGradientColors(), left to right
QColor background();               // behind every screen: black
QColor textColor(qreal alpha = 1);  // text on the background: white, at `alpha`
QColor textOnThemeColor();         // text on the accent: black
QColor dimmingColor();             // the backdrop behind a sheet: black at half opacity
// Sheets, cards and pop-ups over a screen.
QColor dimColor(qreal alpha);      // the backdrop under a sheet or card: black at `alpha`
QColor sheetBackground();          // a bottom sheet's panel: "#272727"
QColor cardBackground();           // a centred card: "#282828"
QColor separatorColor();           // a hairline inside a card: "#3E3E3E"
QColor rulerEndMarkColor();        // a ruler's end mark: red
QColor panelColor();               // the chat's input bar: grey 0.15
QColor fillColor(qreal alpha);     // a faint panel on the background: white at `alpha`
QColor accentColor(qreal alpha);   // the accent at `alpha` (a chosen row, the counter's limit)
QColor popoverBackground();        // a small pop-over list: "#1A1A1A"
QColor placeholderTextColor();     // a text view's placeholder unless told otherwise: grey 0.5

// The colour as style-sheet and rich-text markup write it: "rgba(r,g,b,a)", a from 0 to 255.
QString cssColor(const QColor& color);

// ---- Fonts ------------------------------------------------------------------------
inline const QString kRegular = QStringLiteral("Roboto-Regular");
inline const QString kMedium = QStringLiteral("Roboto-Medium");
inline const QString kBold = QStringLiteral("Roboto-Bold");
inline const QString kBlack = QStringLiteral("Roboto-Black");

// Makes the four Roboto faces (from the system's fonts-roboto) the application's own, once
// (font() does it on its first call), after the application object exists; true when all
// four are there.
bool registerFonts();
// Registers them and reads the system's font list on a worker thread, for a launch screen
// that shows no text to start before the screens after it need fonts (the first font a
// process asks for reads every font file's entry in the system's font cache). Main thread.
void prepareFontsAhead();
// The face named `name` (one of the four above) at `size` points, one point being one
// pixel of the window. Emoji come in colour from Noto Color Emoji (fonts-noto-color-emoji),
// before DejaVu Sans, which has black-and-white ones of its own. DejaVu Sans stands in
// where Roboto is missing, and for any other name, with a console line.
QFont font(const QString& name, qreal size);

// ---- Shared style -----------------------------------------------------------------
// The screen background on `view`.
void setScreenBackground(QWidget* view);
// A label showing `text` as plain text (never markup) in `font` and `color`, centred,
// wrapping at word boundaries.
QLabel* makeLabel(const QString& text, const QFont& font, QWidget* parent, const QColor& color = textColor());
// The thin progress bar: a faint track, the bar in the accent, rounded ends.
void styleProgressBar(QProgressBar* bar, int height = 6);
// The main action of a screen: the accent behind `font` in black, ends fully rounded.
void stylePrimaryButton(QPushButton* button, const QFont& font, int height);

// ---- Colours of the launch screens and the first-run guide ----------------------
QList<QColor> guideOverlayFade();   // over the guide overlay's video: clear, "#424549" at 0, "#222426" at 75 %, black
QList<QColor> guidePageFade();      // over a carousel page's video: black at 0 twice, "#030303" at 75 %, "#010202", black
QList<QColor> guideButtonBorder();  // the continue button's rim: white at 0, white, white at 0
QColor noNetworkBox();              // the no-network notice: red 75, green 88, blue 56 at 60 %
QColor noNetworkBorder();           // its rim: white at 9 %

// ---- Colours of the shared views --------------------------------------------------
QColor loadingBackdrop();  // behind the loading overlay: black at 80 %
QColor loadingSquare();    // the square the loading animation plays on: "#191919"
QColor toastBackground();  // the toast bubble: "#282828"
QColor toastBorder();      // the toast's rim: white at 20 %
QColor placeholder();      // a picture's placeholder while it loads: white at 5 %
QColor slotBackground();   // an empty photo slot: white at 10 %
QColor boyColor();         // the boy's colour: "#35B5FE"
QColor girlColor();        // the girl's colour: "#FF81EB"
QColor slotBandColor();    // the band under a photo slot's hint: the accent at 30 %, the band at 50 %
QColor toolCardBackground();  // a tool card of the tool list: "#191919"
QColor hotBadgeBackground();  // the "hot" badge of a tool the application runs: "#F18F1D"

}  // namespace Theme
