#pragma once
// The first paint of a visible top-level window, as one test shared by the application (which
// holds back work until then) and by launch measurements: when the environment asks
// (PELLORA_EXIT_AT_FIRST_PAINT set), the program prints "first-paint" on standard output once
// its first window has been painted, and quits. Header-only, so the bare window program the
// launch is compared with uses the very same test.

#include <QApplication>
#include <QEvent>
#include <QObject>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <functional>
#include <utility>

namespace platform {

inline constexpr const char* kExitAtFirstPaintVariable = "PELLORA_EXIT_AT_FIRST_PAINT";
inline constexpr const char* kFirstPaintLine = "first-paint";

// Installed on the application: runs `then` once, one turn of the event loop after the first
// paint of a visible window (once that paint has been flushed to the window), then goes.
class FirstPaintWatch : public QObject {
 public:
  FirstPaintWatch(QObject* parent, std::function<void()> then) : QObject(parent), then_(std::move(then)) {}

  static void install(std::function<void()> then) {
    if (qApp) qApp->installEventFilter(new FirstPaintWatch(qApp, std::move(then)));
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (!seen_ && event->type() == QEvent::Paint && watched->isWidgetType() &&
        static_cast<QWidget*>(watched)->window()->isVisible()) {
      seen_ = true;
      qApp->removeEventFilter(this);
      QTimer::singleShot(0, this, [this] {
        if (then_) then_();
        deleteLater();
      });
    }
    return false;
  }

 private:
  std::function<void()> then_;
  bool seen_ = false;
};

// Installs the reporter on the application when the environment asks for it.
inline void installFirstPaintReporterIfAsked() {
  if (qEnvironmentVariableIsEmpty(kExitAtFirstPaintVariable) || !qApp) return;
  FirstPaintWatch::install([] {
    std::fputs(kFirstPaintLine, stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
    QCoreApplication::quit();
  });
}

}  // namespace platform
