#pragma once
// A mouse driven through a widget's window on virtual time: the press goes to the deepest
// widget under it and the rest of the gesture follows it, as with a real mouse.

#include <QTest>
#include <QWidget>
#include <QWindow>

#include "platform/foundation/Scheduler.h"

class Pointer {
 public:
  explicit Pointer(QWidget* top, platform::VirtualScheduler* clock) : window_(top->windowHandle()), clock_(clock) {}
  void press(QPoint p) { QTest::mousePress(window_, Qt::LeftButton, {}, p); }
  void moveTo(QPoint p, int ms = 10) {
    clock_->advance(ms);
    QTest::mouseMove(window_, p);
  }
  void release(QPoint p) { QTest::mouseRelease(window_, Qt::LeftButton, {}, p); }
  // Moves in even steps; a pointer that rests before the release does not flick.
  void drag(QPoint from, QPoint to, int steps, int msPerStep, int restMs = 200) {
    press(from);
    for (int i = 1; i <= steps; ++i) moveTo(from + (to - from) * i / steps, msPerStep);
    clock_->advance(restMs);
    release(to);
  }
  void flick(QPoint from, QPoint to, int steps, int msPerStep) { drag(from, to, steps, msPerStep, 0); }

 private:
  QWindow* window_;
  platform::VirtualScheduler* clock_;
};
