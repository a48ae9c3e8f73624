#include "platform/foundation/LaunchPaint.h"

#include <QCoreApplication>
#include <QList>
#include <QPointer>
#include <QTimer>

#include <utility>

namespace platform::LaunchPaint {
namespace {

struct Held {
  QPointer<const QObject> context;
  bool hadContext;
  std::function<void()> fn;
};

struct Hold : QObject {
  QList<Held> held;
  bool released = false;
};

QPointer<Hold> g_hold;

// One piece of held work a turn of the event loop, so that a launch's first turns after its
// picture each stay short (input and timers get in between); work handed over meanwhile
// queues behind it, in order. The hold ends once nothing is left.
void runNext() {
  Hold* hold = g_hold;
  if (!hold) return;
  if (hold->held.isEmpty()) {
    g_hold = nullptr;
    hold->deleteLater();
    return;
  }
  const Held h = hold->held.takeFirst();
  if (!h.hadContext || h.context) h.fn();
  QTimer::singleShot(0, hold, [] { runNext(); });
}

}  // namespace

void arm() {
  if (g_hold || !QCoreApplication::instance()) return;
  g_hold = new Hold;
  g_hold->setParent(QCoreApplication::instance());
  QTimer::singleShot(kFallbackMs, g_hold, [] { release(); });
}

void release() {
  if (!g_hold || g_hold->released) return;
  g_hold->released = true;
  runNext();
}

bool isHolding() { return !g_hold.isNull(); }

void afterFirstPaint(const QObject* context, std::function<void()> fn) {
  if (!fn) return;
  if (!g_hold) {
    fn();
    return;
  }
  g_hold->held.append(Held{context, context != nullptr, std::move(fn)});
}

}  // namespace platform::LaunchPaint
