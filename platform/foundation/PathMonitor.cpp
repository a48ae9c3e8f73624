#include "platform/foundation/PathMonitor.h"

#include <atomic>

#include "platform/foundation/Dispatch.h"
#include "platform/foundation/LaunchPaint.h"
#include "platform/foundation/NetworkModule.h"

namespace platform {
namespace {

std::atomic<PathSource*> g_installed{nullptr};

// The system's path, from the network module's reader of the default network-information
// backend. The backend lives on the main thread; the last path it reported is kept here so
// any thread can read it.
class SystemPathSource : public PathSource {
 public:
  // The backends load the network module, plugins and their libraries: a launch looks for
  // the network only once it has shown its first picture, and its monitors hear of the
  // path then, once a worker has loaded those libraries.
  SystemPathSource() {
    if (Dispatch::isMainThread()) {
      if (LaunchPaint::isHolding()) known_ = false;
      LaunchPaint::afterFirstPaint(nullptr, [this] { prepareThenLoad(); });
    } else {
      Dispatch::main([this] { LaunchPaint::afterFirstPaint(nullptr, [this] { prepareThenLoad(); }); });
    }
  }

  NetworkPath currentPath() const override {
    std::lock_guard lock(pathMutex_);
    return path_;
  }

  bool isPathKnown() const override { return known_; }

 private:
  // Loading the module and the backends' libraries took the main thread 20-30 ms: a worker
  // loads them, and the main thread then only makes the backend.
  void prepareThenLoad() {
    Dispatch::global([this] {
      if (const networkmodule::Module* module = networkmodule::load(nullptr)) module->preparePath();
      Dispatch::main([this] { load(); });
    });
  }

  // Main thread. Without the module or a backend the path stays usable, its interface
  // unknown (the module's loader says once why it is missing).
  void load() {
    const bool wasKnown = known_;
    if (const networkmodule::Module* module = networkmodule::load(nullptr)) {
      reader_ = module->readPath({[this](const NetworkPath& p) { update(p); }});
      if (reader_) update(reader_->path(), wasKnown);
    }
    if (!wasKnown) {
      known_ = true;
      publish(currentPath());
    }
  }

  void update(const NetworkPath& p, bool tell = true) {
    {
      std::lock_guard lock(pathMutex_);
      if (p == path_) return;
      path_ = p;
    }
    if (tell) publish(p);
  }

  mutable std::mutex pathMutex_;
  NetworkPath path_;
  std::atomic<bool> known_{true};
  std::unique_ptr<networkmodule::PathReader> reader_;  // main thread
};

}  // namespace

// ---- source ------------------------------------------------------------------------

PathSource::~PathSource() = default;

PathSource::ObserverId PathSource::addObserver(Observer fn) {
  std::lock_guard lock(mutex_);
  const ObserverId id = next_++;
  observers_.emplace_back(id, std::make_shared<Observer>(std::move(fn)));
  return id;
}

void PathSource::removeObserver(ObserverId id) {
  std::lock_guard lock(mutex_);
  std::erase_if(observers_, [id](const auto& e) { return e.first == id; });
}

int PathSource::observerCount() const {
  std::lock_guard lock(mutex_);
  return int(observers_.size());
}

void PathSource::publish(const NetworkPath& path) {
  std::vector<std::shared_ptr<Observer>> targets;
  {
    std::lock_guard lock(mutex_);
    for (const auto& e : observers_) targets.push_back(e.second);
  }
  for (const auto& fn : targets) (*fn)(path);
}

PathSource& PathSource::shared() {
  if (PathSource* s = g_installed.load()) return *s;
  // Never destroyed: monitors on their own threads may still reach it while the process exits.
  static SystemPathSource* system = new SystemPathSource;
  return *system;
}

void PathSource::setSharedForTesting(PathSource* s) { g_installed.store(s); }

ScriptedPathSource::ScriptedPathSource(NetworkPath initial) : path_(initial) {}

NetworkPath ScriptedPathSource::currentPath() const {
  std::lock_guard lock(pathMutex_);
  return path_;
}

void ScriptedPathSource::setPath(const NetworkPath& path) {
  {
    std::lock_guard lock(pathMutex_);
    path_ = path;
  }
  publish(path);
}

void ScriptedPathSource::setSatisfied(bool satisfied, NetworkPath::Interface via) {
  setPath({satisfied ? NetworkPath::Status::Satisfied : NetworkPath::Status::Unsatisfied, via});
}

// ---- monitor -------------------------------------------------------------------------

struct PathMonitor::State {
  mutable std::mutex mutex;
  bool started = false;
  bool cancelled = false;
  UpdateHandler handler;
  // May be let go by one of its own jobs (the last owner of the state ending the monitor
  // from its handler): it then drains on its own thread after that job returns.
  std::unique_ptr<SerialQueue> queue;
  QString label;
  PathSource::ObserverId observerId = 0;
  NetworkPath current;

  // Queues one update; the queue job holds the state only weakly, so an update queued for
  // a monitor that is gone is dropped.
  static void enqueue(const std::shared_ptr<State>& self, const NetworkPath& path) {
    std::lock_guard lock(self->mutex);
    if (self->cancelled || !self->queue) return;
    std::weak_ptr<State> weak = self;
    self->queue->async([weak, path] {
      std::shared_ptr<State> s = weak.lock();
      if (!s) return;
      UpdateHandler handler;
      {
        std::lock_guard l(s->mutex);
        if (s->cancelled) return;
        s->current = path;
        handler = s->handler;  // a copy: the handler may end the monitor while it runs
      }
      if (handler) handler(path);
    });
  }
};

PathMonitor::PathMonitor(PathSource& source) : source_(source), state_(std::make_shared<State>()) {}

PathMonitor::~PathMonitor() {
  cancel();
  SerialQueue* queue = nullptr;
  {
    std::lock_guard lock(state_->mutex);
    queue = state_->queue.get();
  }
  // Wait for an update in progress elsewhere: its handler may use whoever owns us.
  if (queue && !queue->isCurrent()) queue->sync([] {});
}

void PathMonitor::setUpdateHandler(UpdateHandler handler) {
  std::lock_guard lock(state_->mutex);
  state_->handler = std::move(handler);
}

void PathMonitor::start(const QString& queueLabel) {
  {
    std::lock_guard lock(state_->mutex);
    if (state_->started || state_->cancelled) return;
    state_->started = true;
    state_->label = queueLabel;
    state_->queue = std::make_unique<SerialQueue>(queueLabel);
  }
  std::weak_ptr<State> weak = state_;
  const PathSource::ObserverId id = source_.addObserver([weak](const NetworkPath& path) {
    if (std::shared_ptr<State> s = weak.lock()) State::enqueue(s, path);
  });
  bool cancelledMeanwhile = false;
  {
    std::lock_guard lock(state_->mutex);
    state_->observerId = id;
    cancelledMeanwhile = state_->cancelled;
  }
  if (cancelledMeanwhile) {
    source_.removeObserver(id);
    return;
  }
  // The current path first; a change racing with this is reported again, never lost.
  if (source_.isPathKnown()) State::enqueue(state_, source_.currentPath());
}

void PathMonitor::cancel() {
  PathSource::ObserverId id = 0;
  {
    std::lock_guard lock(state_->mutex);
    if (state_->cancelled) return;
    state_->cancelled = true;
    id = state_->observerId;
  }
  if (id) source_.removeObserver(id);
}

bool PathMonitor::isCancelled() const {
  std::lock_guard lock(state_->mutex);
  return state_->cancelled;
}

NetworkPath PathMonitor::currentPath() const {
  std::lock_guard lock(state_->mutex);
  return state_->current;
}

QString PathMonitor::queueLabel() const {
  std::lock_guard lock(state_->mutex);
  return state_->label;
}

void PathMonitor::drainForTesting() {
  SerialQueue* queue = nullptr;
  {
    std::lock_guard lock(state_->mutex);
    queue = state_->queue.get();
  }
  if (queue && !queue->isCurrent()) queue->sync([] {});
}

}  // namespace platform
