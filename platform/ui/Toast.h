#pragma once
// Short text messages over a view: a dark rounded bubble at the bottom, centre or top of
// the view (inside its safe area), above the view's other children, shown for a while and
// faded out. A view shows one toast at a time; toasts made while one is up wait in the
// view's queue, in order. While a full-screen cover (an advertisement) hides the view, its
// toasts wait: the one on show when the cover came is shown again, for its whole time,
// once the cover has gone. Timing runs on the shared scheduler. Main thread only.
// Messages are plain text.

#include <QString>

#include <functional>

class QWidget;

namespace platform {

enum class ToastPosition { Top, Center, Bottom };

namespace Toast {

inline constexpr qint64 kDefaultDurationMs = 3000;
// The fade at either end of a toast's time on screen.
inline constexpr qint64 kFadeMs = 200;

void makeToast(QWidget* view, const QString& message, qint64 durationMs = kDefaultDurationMs,
               ToastPosition position = ToastPosition::Bottom);
// Takes the view's toast down at once and drops the ones waiting.
void hideAllToasts(QWidget* view);

// The text of the toast the view shows (null when none), and how many wait behind it.
QString currentToast(const QWidget* view);
int queuedToastCount(const QWidget* view);
// The bubble of the toast on show, or nullptr.
QWidget* currentToastView(const QWidget* view);

// The activity indicator of a view that waits: a large white wheel turning on a dark
// rounded square at the given place of the view (the centre by default), above the view's
// other children. One per view: a second call while it is up changes nothing. Hiding
// removes it; hiding a view without one does nothing.
void makeToastActivity(QWidget* view, ToastPosition position = ToastPosition::Center);
void hideToastActivity(QWidget* view);
// The indicator the view shows, or nullptr.
QWidget* toastActivityView(const QWidget* view);

// Tests: hears every toast as it is made, on any view (an empty function stops).
using Observer = std::function<void(const QWidget* view, const QString& message, qint64 durationMs,
                                    ToastPosition position)>;
void setObserverForTesting(Observer observer);

}  // namespace Toast
}  // namespace platform
