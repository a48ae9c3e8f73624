#pragma once
// For launch measurements: when the environment asks (PELLORA_EXIT_AT_FIRST_PAINT set), the
// program prints "first-paint" on standard output once its first top-level window has been
// painted, and quits. Header-only, so the bare window program the launch is compared with
// uses the very same test.

#include <QApplication>
#include <QEvent>
#include <QObject>
#include <QTimer>
#include <QWidget>

#include <cstdio>

namespace platform {

inline constexpr const char* kExitAtFirstPaintVariable = "PELLORA_EXIT_AT_FIRST_PAINT";
inline constexpr const char* kFirstPaintLine = "first-paint";

class FirstPaintReporter : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (!seen_ && event->type() == QEvent::Paint && watched->isWidgetType()) {
      auto* widget = static_cast<QWidget*>(watched);
      if (widget->window()->isVisible()) {
        seen_ = true;
        // Once the paint in progress has been flushed to the window.
        QTimer::singleShot(0, qApp, [] {
          std::fputs(kFirstPaintLine, stdout);
          std::fputc('\n', stdout);
          std::fflush(stdout);
          QCoreApplication::quit();
        });
      }
    }
    return false;
  }

 private:
  bool seen_ = false;
};

// Installs the reporter on the application when the environment asks for it.
inline void installFirstPaintReporterIfAsked() {
  if (qEnvironmentVariableIsEmpty(kExitAtFirstPaintVariable) || !qApp) return;
  qApp->installEventFilter(new FirstPaintReporter(qApp));
}

}  // namespace platform
