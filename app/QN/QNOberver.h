#pragma once
// The listener list of the managers that have listeners. Listeners are not owned: whoever
// adds one removes it before destroying it.

#include <QList>

#include <algorithm>
#include <functional>
#include <memory>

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
    platform::Dispatch::main([this, alive = std::weak_ptr<char>(alive_), op = std::move(op)] {
      if (alive.expired()) return;
      const QList<Listener*> copy = mListenerList;
      for (Listener* l : copy)
        if (mListenerList.contains(l)) op(l);
    });
  }

 protected:
  QList<Listener*> mListenerList;

 private:
  std::shared_ptr<char> alive_ = std::make_shared<char>();
};
