// The network monitor and its one-shot forms against a scripted path, and the
// application-status tracker.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>

#include <atomic>
#include <memory>

#include "Core/AppStatusMgr.h"
#include "Core/NetworkMonitor.h"
#include "platform/foundation/PathMonitor.h"
#include "support/ScopedShared.h"

using platform::NetworkPath;
using platform::PathSource;
using platform::ScriptedPathSource;

namespace {

// Runs monitors against a scripted network path whose state the tests set by hand. A test sets the
// path, starts monitors that find it without being handed it, then waits for their handlers.
// Updates pass through a monitor's own queue, and the one-shot forms then run their block on the
// main thread, so a check that something did not happen has to come after settle() or
// drainForTesting(). The monitors take only a label, so the fixture must hold path_ for as long as
// they run.
class NetworkMonitorTest : public ::testing::Test {
 protected:
  ScriptedPathSource& path() { return path_.fake; }

  // Lets every queued update reach its handler and every main-queue hand-off run.
  static void settle(NetworkMonitor& m) {
    // The order matters: draining first lets handlers post their hand-offs to the main thread,
    // which the event passes then run. The second pass picks up work that the first one posts.
    m.drainForTesting();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
  }

  // Counts runs of a block that may be called from another thread, hence the atomics. onMain
  // starts true and only ever drops to false, so one run off the main thread is remembered. The
  // block captures this, so a Counter is declared before the monitors that use it and outlives
  // them.
  struct Counter {
    std::atomic<int> runs{0};
    std::atomic<bool> onMain{true};
    std::function<void()> block() {
      return [this] {
        if (QThread::currentThread() != QCoreApplication::instance()->thread()) onMain = false;
        ++runs;
      };
    }
  };

  ScopedShared<PathSource, ScriptedPathSource> path_;
};

TEST_F(NetworkMonitorTest, OnlineAtStart) {
  path().setSatisfied(true);
  Counter connected, lost;
  auto up = std::make_shared<NetworkMonitor>("up");
  auto down = std::make_shared<NetworkMonitor>("down");
  // A weak pointer watches the monitor's lifetime without prolonging it, so expiry shows that
  // nobody holds it any more.
  std::weak_ptr<NetworkMonitor> upWeak = up;
  NetworkMonitor::onceConnected(up, nullptr, connected.block());
  NetworkMonitor::onceUnsatisfied(down, nullptr, lost.block());
  up.reset();  // the one-shot form keeps its monitor alive until it fires

  ASSERT_TRUE(processEventsUntil([&] { return connected.runs == 1; }));
  EXPECT_TRUE(connected.onMain);
  EXPECT_TRUE(processEventsUntil([&] { return upWeak.expired(); })) << "a fired monitor is let go";
  // Without this the zero below would prove nothing, as the first update might still be waiting in
  // the queue.
  settle(*down);
  EXPECT_EQ(lost.runs, 0);
  EXPECT_FALSE(down->isCancelled());
  EXPECT_EQ(down->status(), NetworkMonitor::Status::Satisfied);

  // Connectivity lost later: the probe form fires once, the start-up form never again.
  path().setSatisfied(false);
  ASSERT_TRUE(processEventsUntil([&] { return lost.runs == 1; }));
  EXPECT_TRUE(down->isCancelled());
  // Both monitors have fired by now, and firing also ends their subscription to the path.
  EXPECT_EQ(path().observerCount(), 0);
  path().setSatisfied(true);
  settle(*down);
  EXPECT_EQ(connected.runs, 1);
  EXPECT_EQ(lost.runs, 1);
}

TEST_F(NetworkMonitorTest, OfflineThenOnline) {
  path().setSatisfied(false);
  Counter connected, lost;
  auto up = std::make_shared<NetworkMonitor>("up");
  auto down = std::make_shared<NetworkMonitor>("down");
  NetworkMonitor::onceConnected(up, nullptr, connected.block());
  NetworkMonitor::onceUnsatisfied(down, nullptr, lost.block());

  ASSERT_TRUE(processEventsUntil([&] { return lost.runs == 1; })) << "the probe goes at the first update";
  settle(*up);
  EXPECT_EQ(connected.runs, 0) << "start-up waits for a usable path";
  EXPECT_FALSE(up->isCancelled());
  EXPECT_EQ(up->status(), NetworkMonitor::Status::Unsatisfied);

  // Only the interface changes here. The path stays unusable, so this further update must not
  // release the waiting block.
  path().setSatisfied(false, NetworkPath::Interface::Cellular);
  settle(*up);
  EXPECT_EQ(connected.runs, 0);

  path().setSatisfied(true);
  ASSERT_TRUE(processEventsUntil([&] { return connected.runs == 1; }));
  EXPECT_TRUE(connected.onMain);
  EXPECT_TRUE(up->isCancelled());
}

TEST_F(NetworkMonitorTest, FlappingFiresEachOneShotOnce) {
  path().setSatisfied(false);
  Counter connected, lost;
  auto up = std::make_shared<NetworkMonitor>("up");
  auto down = std::make_shared<NetworkMonitor>("down");
  NetworkMonitor::onceConnected(up, nullptr, connected.block());
  NetworkMonitor::onceUnsatisfied(down, nullptr, lost.block());
  // Updates pile up on the queues faster than they are handled.
  for (int i = 0; i < 50; ++i) path().setSatisfied(i % 2 == 0);
  ASSERT_TRUE(processEventsUntil([&] { return connected.runs >= 1 && lost.runs >= 1; }));
  // The first burst ended unsatisfied, as 49 is odd; this one ends satisfied. Both one-shots have
  // already fired, and settling both queues before counting would expose a late second run.
  for (int i = 0; i < 50; ++i) path().setSatisfied(i % 2 == 1);
  settle(*up);
  settle(*down);
  EXPECT_EQ(connected.runs, 1);
  EXPECT_EQ(lost.runs, 1);
}

TEST_F(NetworkMonitorTest, StartReportsEveryUpdateOnTheMonitorsQueue) {
  path().setSatisfied(true);
  std::mutex m;
  std::vector<bool> seen;
  std::atomic<bool> offMain{true};
  NetworkMonitor monitor("label");
  // The handler gets the current state at start as well as later changes, so one start and three
  // changes give four entries. It runs on the monitor's queue, which is why the vector needs the
  // mutex.
  monitor.start([&](bool satisfied) {
    if (QThread::currentThread() == QCoreApplication::instance()->thread()) offMain = false;
    std::lock_guard lock(m);
    seen.push_back(satisfied);
  });
  path().setSatisfied(false);
  // A path that still requires a connection is reported as false, which gives the second of the
  // two false entries in a row.
  path().setPath({NetworkPath::Status::RequiresConnection, NetworkPath::Interface::WiFi});
  path().setSatisfied(true);
  monitor.drainForTesting();
  {
    std::lock_guard lock(m);
    EXPECT_EQ(seen, (std::vector<bool>{true, false, false, true}));
  }
  EXPECT_TRUE(offMain);
  EXPECT_EQ(monitor.status(), NetworkMonitor::Status::Satisfied);

  monitor.cancel();
  path().setSatisfied(false);
  monitor.drainForTesting();
  std::lock_guard lock(m);
  EXPECT_EQ(seen.size(), 4u) << "nothing arrives after cancel";
}

TEST_F(NetworkMonitorTest, UpdatesForADestroyedMonitorAreDropped) {
  std::atomic<int> calls{0};
  {
    NetworkMonitor monitor("gone");
    monitor.start([&](bool) { ++calls; });
    // Takes the first update into the count before the monitor dies, so that any later change in
    // the count can only come from an update after its destruction.
    monitor.drainForTesting();
  }
  const int before = calls;
  path().setSatisfied(false);
  path().setSatisfied(true);
  EXPECT_EQ(calls, before);
  EXPECT_EQ(path().observerCount(), 0);
}

TEST_F(NetworkMonitorTest, RequiresConnectionUntilTheFirstUpdate) {
  // The monitor is not started, so its status is the initial one and owes nothing to the path.
  NetworkMonitor monitor("fresh");
  EXPECT_EQ(monitor.status(), NetworkMonitor::Status::RequiresConnection);
  EXPECT_EQ(monitor.queueName(), "fresh");
}

// ---- application status -----------------------------------------------------------

TEST(AppStatusMgrTest, TracksActivityAndTellsTheDelegate) {
  AppStatusMgr mgr;
  EXPECT_TRUE(mgr.isActiveStatus);
  mgr.becomeNoActive();  // no delegate yet: only the flag changes
  EXPECT_FALSE(mgr.isActiveStatus);

  std::vector<bool> told;
  // Setting the delegate replays nothing: the earlier change to inactive is missing from the list,
  // which begins with the next call.
  mgr.onActiveStatusChangeDelegate = [&](bool active) { told.push_back(active); };
  mgr.becomeActive();
  mgr.becomeNoActive();
  mgr.becomeActive();
  EXPECT_TRUE(mgr.isActiveStatus);
  EXPECT_EQ(told, (std::vector<bool>{true, false, true}));
}

}  // namespace
