#pragma once

#include <QCoreApplication>
#include <QEvent>

// Delivers posted events, deferred deletions included, so screens released by a test are
// really gone before it looks.
inline void drainEvents() {
  QCoreApplication::processEvents();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QCoreApplication::processEvents();
}

// Runs what is posted to the main queue, and what those jobs post in turn, a few levels deep.
inline void drainMainQueue() {
  for (int i = 0; i < 5; ++i) QCoreApplication::sendPostedEvents();
}
