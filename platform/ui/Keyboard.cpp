/*
 * Turns the input method's state into keyboard notifications on the default NotificationCenter,
 * with end frame, duration and curve as user info. followInputMethod() connects once and then
 * posts on changes; postWillShow() and postWillHide() can also be called directly.
 */
#include "platform/ui/Keyboard.h"

#include <QGuiApplication>
#include <QInputMethod>
#include <QObject>

#include "platform/foundation/NotificationCenter.h"

namespace platform::Keyboard {

namespace {

void post(const QString& name, const QRectF& endFrame, double duration, int curve) {
  NotificationCenter::defaultCenter().post(name, nullptr,
                                           {{Notifications::kKeyboardFrameEndUserInfoKey, endFrame},
                                            {Notifications::kKeyboardAnimationDurationUserInfoKey, duration},
                                            {Notifications::kKeyboardAnimationCurveUserInfoKey, curve}});
}

}  // namespace

void postWillShow(const QRectF& endFrame, double duration, int curve) {
  post(Notifications::kKeyboardWillShow, endFrame, duration, curve);
}

void postWillHide(const QRectF& endFrame, double duration, int curve) {
  post(Notifications::kKeyboardWillHide, endFrame, duration, curve);
}

void followInputMethod() {
  static bool following = false;
  QInputMethod* im = QGuiApplication::inputMethod();
  if (following || !im) return;
  following = true;
  static bool shown = false;
  static QRectF lastFrame;
  // Both signals lead here, so a repeat with the same frame is dropped, and a visible keyboard
  // with an empty rectangle counts as gone.
  const auto report = [im] {
    const QRectF frame = im->keyboardRectangle();
    if (im->isVisible() && !frame.isEmpty()) {
      if (shown && frame == lastFrame) return;
      shown = true;
      lastFrame = frame;
      postWillShow(frame);
    } else if (shown) {
      // The last shown frame is used because the current one may be empty by now: a frame at y
      // 500, 300 high, ends at y 800.
      shown = false;
      // It leaves downwards, out of the window.
      postWillHide(lastFrame.translated(0, lastFrame.height()));
    }
  };
  QObject::connect(im, &QInputMethod::visibleChanged, im, report);
  QObject::connect(im, &QInputMethod::keyboardRectangleChanged, im, report);
}

}  // namespace platform::Keyboard
