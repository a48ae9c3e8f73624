/*
 * Keeps observers in one list behind a mutex and delivers a post by calling the matching ones in
 * the order they registered. post() copies the matches under the lock and runs them outside it, so
 * a handler may add or remove observers or post again; one added during a post first hears the
 * next. Ids only grow, so removing one twice does no harm.
 */
#include "platform/foundation/NotificationCenter.h"

#include <algorithm>

namespace platform {

NotificationCenter& NotificationCenter::defaultCenter() {
  // Never destroyed: observers whose contexts die during exit still reach it.
  static NotificationCenter* center = new NotificationCenter;
  return *center;
}

NotificationCenter::ObserverId NotificationCenter::addObserver(const QString& name, Handler fn,
                                                               const QObject* context,
                                                               const void* sender) {
  ObserverId id;
  {
    std::lock_guard lock(mutex_);
    id = next_++;
    entries_.push_back({id, name, std::make_shared<Handler>(std::move(fn)), context, sender});
  }
  if (context) {
    // Runs on whichever thread destroys the context; if the observer was removed earlier, its id
    // matches nothing.
    QObject::connect(context, &QObject::destroyed, [this, id] { removeObserver(id); });
  }
  return id;
}

void NotificationCenter::removeObserver(ObserverId id) {
  std::lock_guard lock(mutex_);
  std::erase_if(entries_, [id](const Entry& e) { return e.id == id; });
}

void NotificationCenter::removeObservers(const QObject* context) {
  // Observers without a context store null, so a null here would match and remove them all.
  if (!context) return;
  std::lock_guard lock(mutex_);
  std::erase_if(entries_, [context](const Entry& e) { return e.context == context; });
}

void NotificationCenter::post(const QString& name, const void* object, const QVariantMap& userInfo) {
  // The shared pointers keep a handler alive while it runs, even if it removes its own entry.
  std::vector<std::pair<ObserverId, std::shared_ptr<Handler>>> targets;
  {
    std::lock_guard lock(mutex_);
    for (const Entry& e : entries_)
      if (e.name == name && (!e.sender || e.sender == object)) targets.emplace_back(e.id, e.fn);
  }
  const Notification n{name, object, userInfo};
  for (auto& [id, fn] : targets) {
    {
      // An observer removed by an earlier handler of this post is not called.
      std::lock_guard lock(mutex_);
      if (std::none_of(entries_.begin(), entries_.end(), [id = id](const Entry& e) { return e.id == id; }))
        continue;
    }
    (*fn)(n);
  }
}

int NotificationCenter::observerCount(const QString& name) const {
  std::lock_guard lock(mutex_);
  return int(std::count_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.name == name; }));
}

}  // namespace platform
