#include "platform/ui/LaunchPaint.h"

#include <QCoreApplication>
#include <QEvent>
#include <QList>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <utility>

namespace platform::LaunchPaint {
namespace {

struct Held {
  QPointer<const QObject> context;
  bool hadContext;
  std::function<void()> fn;
};

class Watcher : public QObject {
 public:
  using QObject::QObject;
  QList<Held> held;
  bool released = false;

  void release() {
    if (released) return;
    released = true;
    qApp->removeEventFilter(this);
    // Work may hand over more work; all of it runs now.
    const QList<Held> work = std::exchange(held, {});
    for (const Held& h : work)
      if (!h.hadContext || h.context) h.fn();
    deleteLater();
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (!painted_ && event->type() == QEvent::Paint && watched->isWidgetType() &&
        static_cast<QWidget*>(watched)->window()->isVisible()) {
      painted_ = true;
      // Once the paint in progress has reached the window, and after what else was waiting
      // for it (a launch measurement reports the paint the same way, one turn of the loop later).
      QTimer::singleShot(0, this, [this] { QTimer::singleShot(0, this, [this] { release(); }); });
    }
    return false;
  }

 private:
  bool painted_ = false;
};

QPointer<Watcher> g_watcher;

}  // namespace

void arm() {
  if (g_watcher || !qApp) return;
  g_watcher = new Watcher(qApp);
  qApp->installEventFilter(g_watcher);
  QTimer::singleShot(kFallbackMs, g_watcher, [w = g_watcher.data()] { w->release(); });
}

bool isHolding() { return g_watcher && !g_watcher->released; }

void afterFirstPaint(const QObject* context, std::function<void()> fn) {
  if (!fn) return;
  if (!isHolding()) {
    fn();
    return;
  }
  g_watcher->held.append(Held{context, context != nullptr, std::move(fn)});
}

}  // namespace platform::LaunchPaint
