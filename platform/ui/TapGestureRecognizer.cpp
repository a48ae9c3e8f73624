/*
 * Filters the view's mouse events and uses pressed_ to tie a left press to the release that
 * completes the tap.
 */
#include "platform/ui/TapGestureRecognizer.h"

#include <QMouseEvent>
#include <QWidget>

namespace platform {

TapGestureRecognizer::TapGestureRecognizer(QWidget* view, std::function<void()> action)
    : QObject(view), view_(view), action_(std::move(action)) {
  if (view) view->installEventFilter(this);
}

bool TapGestureRecognizer::eventFilter(QObject* watched, QEvent* e) {
  if (watched != view_) return false;
  const QEvent::Type type = e->type();
  if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease) return false;
  auto* me = static_cast<QMouseEvent*>(e);
  if (me->button() != Qt::LeftButton) return false;
  if (type == QEvent::MouseButtonPress) {
    pressed_ = true;
    e->accept();
    return true;
  }
  // A release with no press seen here is left to the view.
  if (!pressed_) return false;
  pressed_ = false;
  e->accept();
  // Qt sends the release to the pressed widget even when the pointer has left it, so the position
  // decides.
  if (view_->rect().contains(me->position().toPoint()) && action_) {
    // The action may remove the view, and this recognizer with it.
    const auto action = action_;
    action();
  }
  return true;
}

}  // namespace platform
