#pragma once
// Collects the Qt console lines (qDebug, qWarning...) written while it lives.

#include <QStringList>
#include <QtGlobal>

class ConsoleCapture {
 public:
  ConsoleCapture() {
    lines().clear();
    previous_ = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& m) { lines() << m; });
  }
  ~ConsoleCapture() { qInstallMessageHandler(previous_); }
  ConsoleCapture(const ConsoleCapture&) = delete;
  ConsoleCapture& operator=(const ConsoleCapture&) = delete;
  static QStringList& lines() {
    static QStringList l;
    return l;
  }

 private:
  QtMessageHandler previous_;
};
