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
};

QPointer<Hold> g_hold;

}  // namespace

void arm() {
  if (g_hold || !QCoreApplication::instance()) return;
  g_hold = new Hold;
  g_hold->setParent(QCoreApplication::instance());
  QTimer::singleShot(kFallbackMs, g_hold, [] { release(); });
}

void release() {
  if (!g_hold) return;
  Hold* hold = g_hold;
  g_hold = nullptr;
  // Work may hand over more work; from here on it runs at once.
  const QList<Held> work = std::exchange(hold->held, {});
  hold->deleteLater();
  for (const Held& h : work)
    if (!h.hadContext || h.context) h.fn();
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
