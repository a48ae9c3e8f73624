#pragma once
// Driving a job flow on virtual time against the in-process local service, and recording
// what a user would see of it.
//
// A job alternates between requests over the real loopback network and delayed calls on
// the virtual scheduler. VirtualTimeDriver waits in real time while a request is in flight,
// then moves virtual time to the next call due, so each wait lasts exactly as long as the
// flow asked, and no reply arrives "late" in virtual time unless a test moves time itself.
//
// The recorders keep every toast made, every alert shown, each state of a navigation
// stack, and the overlay's shows and hides.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <optional>

#include "platform/foundation/Scheduler.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Toast.h"
#include "platform/ui/ViewController.h"

class VirtualTimeDriver {
 public:
  VirtualTimeDriver(platform::VirtualScheduler& scheduler, std::function<bool()> inFlight)
      : scheduler_(scheduler), inFlight_(std::move(inFlight)) {}

  // Waits in real time until nothing is in flight, delivering the main queue meanwhile.
  // False when `timeoutMs` passed first.
  bool settle(int timeoutMs = 20000) {
    QElapsedTimer timer;
    timer.start();
    // Wakes the wait below now and then, so a reply that never comes ends in a time-out.
    QTimer wake;
    wake.start(20);
    for (;;) {
      QCoreApplication::sendPostedEvents();
      if (!inFlight_()) return true;
      if (timer.elapsed() > timeoutMs) return false;
      QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
  }

  // Settles, then moves virtual time to the next call due and runs it (and whatever falls
  // due at that same moment); the ticks of repeating timers (an overlay's frames) on the
  // way fire as well, but do not count as calls. False when nothing was due or on a time-out.
  bool step(int timeoutMs = 20000) {
    if (!settle(timeoutMs)) return false;
    const std::optional<qint64> due = scheduler_.nextCallDueMs();
    if (!due) return false;
    scheduler_.advance(*due - scheduler_.monotonicMs());
    return true;
  }

  // Delivers replies as they come and moves virtual time to the next call whenever nothing
  // is in flight, until `done` holds: for a state in the middle of a request (a download
  // under way), which settle() would wait past. False on a time-out. The time-out only guards
  // against a hang: a job that never ends is polled to its deadline, one real round trip per
  // poll, which takes a minute on a loaded machine.
  bool runUntilSeen(const std::function<bool()>& done, int timeoutMs = 180000) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
      if (timer.elapsed() > timeoutMs) return false;
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
      if (done()) return true;
      if (!inFlight_()) {
        const std::optional<qint64> due = scheduler_.nextCallDueMs();
        if (due) scheduler_.advance(*due - scheduler_.monotonicMs());
      }
    }
    return true;
  }

  // Steps until `done` holds. False when nothing is left to run, or on a time-out.
  bool runUntil(const std::function<bool()>& done, int timeoutMs = 60000) {
    QElapsedTimer timer;
    timer.start();
    for (;;) {
      if (!settle(timeoutMs)) return false;
      if (done()) return true;
      if (timer.elapsed() > timeoutMs || !step(timeoutMs)) return done();
    }
  }

  // Steps until nothing is in flight and no call is due: toasts have faded, screens
  // finished sliding. Animations run on frame ticks alone, so time moves a further second
  // of frames before it counts as idle (an overlay's frames turn for as long as it exists).
  // For at most `maxMs` of virtual time.
  bool runUntilIdle(qint64 maxMs = 600000) {
    const qint64 end = scheduler_.monotonicMs() + maxMs;
    for (;;) {
      if (!settle()) return false;
      std::optional<qint64> due = scheduler_.nextCallDueMs();
      if (!due) {
        scheduler_.advance(kFramesSettleMs);
        if (!settle()) return false;
        due = scheduler_.nextCallDueMs();
        if (!due) return true;
      }
      if (*due > end) return false;
      scheduler_.advance(*due - scheduler_.monotonicMs());
    }
  }

 private:
  static constexpr qint64 kFramesSettleMs = 1000;
  platform::VirtualScheduler& scheduler_;
  std::function<bool()> inFlight_;
};

// Every toast of the platform's toast facility, as it is made.
class ToastRecorder {
 public:
  struct Toast {
    QPointer<const QWidget> view;
    QString message;
    platform::ToastPosition position;
  };
  ToastRecorder() {
    platform::Toast::setObserverForTesting(
        [this](const QWidget* view, const QString& message, qint64, platform::ToastPosition position) {
          toasts.append({view, message, position});
        });
  }
  ~ToastRecorder() { platform::Toast::setObserverForTesting({}); }
  ToastRecorder(const ToastRecorder&) = delete;
  ToastRecorder& operator=(const ToastRecorder&) = delete;

  QStringList messages() const {
    QStringList out;
    for (const Toast& t : toasts) out << t.message;
    return out;
  }

  QList<Toast> toasts;
};

// Every alert shown, with its title and message, in order.
class AlertRecorder : public QObject {
 public:
  struct Alert {
    QString title;
    QString message;
  };
  AlertRecorder() { QCoreApplication::instance()->installEventFilter(this); }
  ~AlertRecorder() override { QCoreApplication::instance()->removeEventFilter(this); }

  QStringList titles() const {
    QStringList out;
    for (const Alert& a : alerts) out << a.title;
    return out;
  }

  QList<Alert> alerts;

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (e->type() == QEvent::Show) {
      auto* view = qobject_cast<platform::AlertView*>(watched);
      if (view && !seen_.contains(view)) {
        seen_.append(view);
        alerts.append({view->title(), view->message()});
      }
    }
    return false;
  }

 private:
  QList<QPointer<platform::AlertView>> seen_;
};

// The states of a navigation stack, as class names from the root up, each time a screen
// has been shown on it.
class NavigationRecorder {
 public:
  explicit NavigationRecorder(platform::NavigationController* nav) : nav_(nav), previous_(nav->didShowViewController) {
    nav->didShowViewController = [this](platform::NavigationController* n, platform::ViewController* vc, bool animated) {
      stacks.append(names());
      if (previous_) previous_(n, vc, animated);
    };
  }
  ~NavigationRecorder() {
    if (nav_) nav_->didShowViewController = previous_;
  }
  NavigationRecorder(const NavigationRecorder&) = delete;
  NavigationRecorder& operator=(const NavigationRecorder&) = delete;

  // The stack now.
  QStringList names() const {
    QStringList out;
    if (nav_)
      for (platform::ViewController* vc : nav_->viewControllers()) out << vc->className();
    return out;
  }

  QList<QStringList> stacks;

 private:
  QPointer<platform::NavigationController> nav_;
  std::function<void(platform::NavigationController*, platform::ViewController*, bool)> previous_;
};

// The overlay's shows and hides, as a screen hands them on, and where the overlay stands.
class OverlayRecorder {
 public:
  int shows = 0;
  int hides = 0;

  void showing() { ++shows; }
  void hiding() { ++hides; }

  // `overlay` is the topmost shown widget of its window.
  static bool isTopmost(const QWidget* overlay) {
    if (!overlay || !overlay->isVisible() || !overlay->parentWidget()) return false;
    const QObjectList siblings = overlay->parentWidget()->children();
    for (qsizetype i = siblings.size() - 1; i >= 0; --i) {
      auto* w = qobject_cast<QWidget*>(siblings[i]);
      if (w && w->isVisible()) return w == overlay;
    }
    return false;
  }
};
