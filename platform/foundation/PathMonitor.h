#pragma once
// The network path: whether a usable route exists and over which kind of interface.
// A PathSource reports the path (the system's through QNetworkInformation, or a scripted
// one in tests); a PathMonitor hands each path update to its own serial queue.
//
// The system source treats "no backend" and "unknown reachability" as a usable path: a
// machine that cannot tell must not hold back everything that waits for the network.

#include <QString>

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace platform {

struct NetworkPath {
  enum class Status { Satisfied, Unsatisfied, RequiresConnection };
  enum class Interface { Other, WiFi, Cellular, Wired };

  Status status = Status::Satisfied;
  Interface interface = Interface::Other;  // the interface the default route uses

  bool isSatisfied() const { return status == Status::Satisfied; }
  bool operator==(const NetworkPath&) const = default;
};

class PathSource {
 public:
  using Observer = std::function<void(const NetworkPath&)>;
  using ObserverId = quint64;
  virtual ~PathSource();

  // The path now. Any thread.
  virtual NetworkPath currentPath() const = 0;
  // Whether the source has learnt the path yet; until then a monitor reports nothing, and
  // the source tells every observer the path once it knows it. Any thread.
  virtual bool isPathKnown() const { return true; }
  // `fn` is called at every change, on the thread that makes the change. Any thread may
  // add or remove an observer; an observer removed during a change may still see it.
  ObserverId addObserver(Observer fn);
  void removeObserver(ObserverId id);
  int observerCount() const;

  // The source in force: the installed one, else the system's (created on first use).
  static PathSource& shared();
  // Installs `s` (not owned); nullptr restores the system's.
  static void setSharedForTesting(PathSource* s);

 protected:
  void publish(const NetworkPath& path);

 private:
  mutable std::mutex mutex_;
  std::vector<std::pair<ObserverId, std::shared_ptr<Observer>>> observers_;
  ObserverId next_ = 1;
};

// A path set by hand, for tests.
class ScriptedPathSource : public PathSource {
 public:
  explicit ScriptedPathSource(NetworkPath initial = {});
  NetworkPath currentPath() const override;
  // Changes the path and tells every observer, on the calling thread.
  void setPath(const NetworkPath& path);
  void setSatisfied(bool satisfied, NetworkPath::Interface via = NetworkPath::Interface::WiFi);

 private:
  mutable std::mutex pathMutex_;
  NetworkPath path_;
};

// Watches the path of a source and hands every update to its own serial queue.
class PathMonitor {
 public:
  using UpdateHandler = std::function<void(const NetworkPath&)>;

  explicit PathMonitor(PathSource& source = PathSource::shared());
  // Cancels, and waits for an update being handled on another thread to finish.
  ~PathMonitor();
  PathMonitor(const PathMonitor&) = delete;
  PathMonitor& operator=(const PathMonitor&) = delete;

  // Set before start().
  void setUpdateHandler(UpdateHandler handler);
  // Starts on a new serial queue labelled `queueLabel`: the handler gets the current path
  // at once, then every change, one at a time on that queue. A monitor starts once.
  void start(const QString& queueLabel);
  // No update is handed over after this returns (one being handled finishes). Any thread,
  // the monitor's own queue included. A cancelled monitor does not start again.
  void cancel();
  bool isCancelled() const;
  NetworkPath currentPath() const;
  QString queueLabel() const;

  // Tests: waits until every update queued so far has been handled.
  void drainForTesting();

 private:
  struct State;
  PathSource& source_;
  std::shared_ptr<State> state_;
};

}  // namespace platform
