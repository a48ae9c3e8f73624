// The floor of the cold-launch benchmark: a bare Qt Widgets program that opens one
// phone-sized window and reports its first paint the way the application does.

#include <QApplication>
#include <QPalette>
#include <QWidget>

#include "platform/ui/FirstPaint.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  platform::installFirstPaintReporterIfAsked();
  QWidget window;
  QPalette palette = window.palette();
  palette.setColor(QPalette::Window, Qt::black);
  window.setPalette(palette);
  window.setAutoFillBackground(true);
  window.resize(390, 844);
  window.show();
  return app.exec();
}
