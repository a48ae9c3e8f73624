#pragma once
// Delivers posted events, deferred deletions included, so screens released by a test are
// really gone before it looks.

#include <QCoreApplication>
#include <QEvent>

inline void drainEvents() {
  QCoreApplication::processEvents();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QCoreApplication::processEvents();
}
