#include "Common/View/Theme.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QLabel>
#include <QPalette>
#include <QProgressBar>
#include <QPushButton>
#include <QWidget>

#include "Core/UtilsStore.h"

namespace Theme {
namespace {

// Where Debian's fonts-roboto puts the faces.
constexpr const char* kRobotoDir = "/usr/share/fonts/truetype/roboto/unhinted/RobotoTTF/";

QFont::Weight weightOf(const QString& name) {
  if (name == kBlack) return QFont::Black;
  if (name == kBold) return QFont::Bold;
  if (name == kMedium) return QFont::Medium;
  return QFont::Normal;
}

QString rgba(const QColor& c) {
  return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha());
}

}  // namespace

QColor themeGreen() { return UtilsStore::themeGreenColor(); }
QList<QColor> themeGradient() { return UtilsStore::themeGradientColors(); }
QColor background() { return QColor(0, 0, 0); }

QColor textColor(qreal alpha) {
  QColor c(255, 255, 255);
  c.setAlphaF(float(std::clamp<qreal>(alpha, 0, 1)));
  return c;
}

QColor textOnThemeColor() { return QColor(0, 0, 0); }

QColor dimmingColor() {
  QColor c(0, 0, 0);
  c.setAlphaF(0.5f);
  return c;
}

QColor panelColor() { return QColor::fromRgbF(0.15f, 0.15f, 0.15f); }

bool registerFonts() {
  bool all = true;
  for (const QString& name : {kRegular, kMedium, kBold, kBlack}) {
    const int id = QFontDatabase::addApplicationFont(QString::fromLatin1(kRobotoDir) + name + QStringLiteral(".ttf"));
    if (id < 0) {
      qWarning("theme: the font %s is missing (fonts-roboto); DejaVu Sans stands in", qPrintable(name));
      all = false;
    }
  }
  return all;
}

QFont font(const QString& name, qreal size) {
  QFont f;
  f.setFamilies({QStringLiteral("Roboto"), QStringLiteral("DejaVu Sans")});
  f.setWeight(weightOf(name));
  f.setPixelSize(std::max(1, qRound(size)));
  return f;
}

void setScreenBackground(QWidget* view) {
  QPalette p = view->palette();
  p.setColor(QPalette::Window, background());
  view->setPalette(p);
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
  return label;
}

void styleProgressBar(QProgressBar* bar, int height) {
  bar->setTextVisible(false);
  bar->setFixedHeight(height);
  const int radius = height / 2;
  bar->setStyleSheet(QStringLiteral("QProgressBar { background: %1; border: none; border-radius: %3px; }"
                                    "QProgressBar::chunk { background: %2; border-radius: %3px; }")
                         .arg(rgba(textColor(0.157)), rgba(themeGreen()))
                         .arg(radius));
}

void stylePrimaryButton(QPushButton* button, const QFont& font, int height) {
  button->setFixedHeight(height);
  button->setFont(font);
  button->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: %3px; }")
                            .arg(rgba(themeGreen()), rgba(textOnThemeColor()))
                            .arg(height / 2));
}

}  // namespace Theme
