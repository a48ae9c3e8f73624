#pragma once
// The listener list of the managers that have listeners. Listeners are not owned: whoever
// adds one removes it before destroying it.

#include <QList>
#include <QObject>

#include <functional>

#include "platform/foundation/Dispatch.h"

template <typename Listener>
class QNOberver {
 public:
  virtual ~QNOberver() = default;

  // Appends `l` unless the same object is already in the list.
  void addListener(Listener* l) {
    if (l && !mListenerList.contains(l)) mListenerList.append(l);
  }
  void removeListener(Listener* l) { mListenerList.removeOne(l); }
  const QList<Listener*>& listeners() const { return mListenerList; }

  // One pass over a copy of the list, now, on this thread. A listener removed (by an
  // earlier one) before its turn is skipped.
  template <typename Op>
  void notifyListeners(Op op) {
    const QList<Listener*> copy = mListenerList;
    for (Listener* l : copy)
      if (mListenerList.contains(l)) op(l);
  }

  // One pass over a copy of the list, taken when the pass runs, asynchronously on the
  // main queue. A listener removed before its turn is skipped.
  // A pass still queued when the owner is destroyed is dropped.
  void notifyListenersOnMain(std::function<void(Listener*)> op) {
    platform::Dispatch::main(context(), [this, op = std::move(op)] {
      const QList<Listener*> copy = mListenerList;
      for (Listener* l : copy)
        if (mListenerList.contains(l)) op(l);
    });
  }

 protected:
  // What the manager's own asynchronous work is bound to: it goes with the manager.
  const QObject* context() const { return &context_; }

  QList<Listener*> mListenerList;

 private:
  QObject context_;
};
