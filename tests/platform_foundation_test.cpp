/*
 * Exercises the platform layer below the interface: a settings store kept in a JSON file, timers
 * and posted calls, serial queues, network interface names, notifications and loadable modules.
 * Tests that need exact times create a ScopedVirtualTime first; from then on the shared scheduler
 * follows a clock that moves only through advance(). Where real threads or timers take part, a
 * test waits for a condition with a limit of five seconds instead of trusting a fixed delay.
 * Stores, queues and schedulers sit in an inner block wherever their destruction is part of what
 * is checked.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkInterface>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <atomic>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/foundation/Dispatch.h"
#include "platform/foundation/LoadableModule.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/ProxySettings.h"
#include "platform/foundation/Scheduler.h"
#include "platform/foundation/UserDefaults.h"

using namespace platform;

// The first store is destroyed before the second opens, so the values can only come from the file.
TEST(UserDefaults, TypedValuesSurviveAReload) {
  QTemporaryDir dir;
  const QString path = dir.filePath("defaults.json");
  {
    UserDefaults d(path);
    d.set("flag", true);
    // Too large for 32 bits but well under 2^53, so it stays exact even where JSON numbers are
    // held as doubles.
    d.set("count", QVariant::fromValue<qint64>(1700000000123LL));
    d.set("ratio", 0.25);
    d.set("name", "Ada");
    // The length is given because the data starts with a zero byte, where a plain C string would
    // end. 0xff is not valid UTF-8, so the bytes cannot go into JSON as ordinary text either.
    d.set("blob", QByteArray("\x00\x01\xff", 3));
    d.set("https://i4.example.com/i4/a:b", "cached reply");  // any text is a key
    d.set("list", QVariantList{1, "two"});
  }
  UserDefaults d(path);
  EXPECT_TRUE(d.boolForKey("flag"));
  EXPECT_EQ(d.integerForKey("count"), 1700000000123LL);
  EXPECT_DOUBLE_EQ(d.doubleForKey("ratio"), 0.25);
  EXPECT_EQ(d.stringForKey("name"), "Ada");
  EXPECT_EQ(d.dataForKey("blob"), QByteArray("\x00\x01\xff", 3));
  EXPECT_EQ(d.stringForKey("https://i4.example.com/i4/a:b"), "cached reply");
  EXPECT_EQ(d.object("list").toList().size(), 2);
}

TEST(UserDefaults, RegisteredDefaultsAnswerOnlyUntilSetAndAreNotStored) {
  QTemporaryDir dir;
  const QString path = dir.filePath("defaults.json");
  UserDefaults d(path);
  d.registerDefaults({{"shown", true}});
  EXPECT_TRUE(d.boolForKey("shown"));
  // contains() looks only at values that were set; a registered default answers reads without
  // counting as present.
  EXPECT_FALSE(d.contains("shown"));
  d.set("shown", false);
  EXPECT_FALSE(d.boolForKey("shown"));
  d.remove("shown");
  // Removing a key uncovers the registered default again; it does not leave the key empty.
  EXPECT_TRUE(d.boolForKey("shown"));
  // Registered defaults belong to the store they were given to, so a second store on the same path
  // knows nothing of them.
  UserDefaults reloaded(path);
  EXPECT_FALSE(reloaded.object("shown").isValid());
}

TEST(UserDefaults, AnUnreadableFileIsKeptAsideNotOverwritten) {
  QTemporaryDir dir;
  const QString path = dir.filePath("defaults.json");
  {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // JSON cut off in the middle of a value, as an interrupted write would leave it.
    f.write("{\"torn\": tr");
  }
  UserDefaults d(path);
  EXPECT_FALSE(d.object("torn").isValid());
  // The first change is what would replace the damaged file, so the old bytes must be set aside by
  // the time it is written.
  d.set("fresh", 1);
  QFile aside(path + ".corrupt");
  ASSERT_TRUE(aside.open(QIODevice::ReadOnly));
  EXPECT_EQ(aside.readAll(), QByteArray("{\"torn\": tr"));
  // The first store is still open and may not have written yet. Opening another on the same path
  // brings its pending changes to the file first.
  EXPECT_EQ(UserDefaults(path).integerForKey("fresh"), 1);
}

// Four threads set 25 keys each, all different, such as k2_7. A change lost between two writers
// would therefore show up as a key with the wrong number after the reload.
TEST(UserDefaults, ConcurrentWritersLoseNothing) {
  QTemporaryDir dir;
  UserDefaults d(dir.filePath("defaults.json"));
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&d, t] {
      for (int i = 0; i < 25; ++i) d.set(QString("k%1_%2").arg(t).arg(i), i);
    });
  for (auto& th : threads) th.join();
  UserDefaults reloaded(dir.filePath("defaults.json"));
  for (int t = 0; t < 4; ++t)
    for (int i = 0; i < 25; ++i) EXPECT_EQ(reloaded.integerForKey(QString("k%1_%2").arg(t).arg(i)), i);
}

// The file as it is on disk, without a store (opening one would write the others first).
QVariantMap onDisk(const QString& path) {
  // A missing file gives an empty map, so callers can poll before the first write has happened.
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  return QJsonDocument::fromJson(f.readAll()).object().toVariantMap();
}

TEST(UserDefaults, ChangesReachTheFileInOneWriteOffTheCallersThread) {
  QTemporaryDir dir;
  const QString path = dir.filePath("defaults.json");
  {
    UserDefaults d(path, 60'000);  // a window no test outlasts: only synchronize() writes
    d.set("first", 1);
    // With a window of a minute the change lives only in memory, yet the next read must already
    // see it.
    EXPECT_FALSE(QFile::exists(path)) << "set() returned after writing the file";
    EXPECT_EQ(d.integerForKey("first"), 1);
    for (int i = 0; i < 200; ++i) d.set(QString("k%1").arg(i), i);
    EXPECT_EQ(d.writeCount(), 0);
    EXPECT_TRUE(d.synchronize());
    // The 201 changes made so far go out together as one write.
    EXPECT_EQ(d.writeCount(), 1);
    EXPECT_EQ(onDisk(path).value("k199").toInt(), 199);
    // Having nothing to write counts as success.
    EXPECT_TRUE(d.synchronize());
    EXPECT_EQ(d.writeCount(), 1) << "nothing changed, nothing written";
    d.set("last", true);
  }  // going away writes what is pending
  EXPECT_TRUE(onDisk(path).value("last").toBool());

  // With the usual window, a burst of changes is written without being asked, in a few writes.
  UserDefaults d(path);
  // All the changes go to one key, so the file is complete only once it holds the last value, 199.
  for (int i = 0; i < 200; ++i) d.set("burst", i);
  // The writer renames the file into place before it counts the write: wait for both.
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return onDisk(path).value("burst").toInt() == 199 && d.writeCount() >= 1; }, 5000));
  EXPECT_GE(d.writeCount(), 1);
  // A few writes are allowed since a slow machine may spread the burst over more than one window;
  // one write per change would give 200.
  EXPECT_LE(d.writeCount(), 3);
}

TEST(VirtualScheduler, FiresInTimeOrderAndRepeats) {
  ScopedVirtualTime time;
  QStringList order;
  Dispatch::after(300, [&] { order << "b"; });
  Dispatch::after(100, [&] { order << "a"; });
  auto timer = Scheduler::shared().repeating(200, [&] { order << "tick"; });
  time.scheduler.advance(99);
  EXPECT_TRUE(order.isEmpty());
  // Moves the clock from 99 to 500 in one step. The calls due on the way run in order of time, not
  // of registration: a at 100, a tick at 200, b at 300 and a tick at 400.
  time.scheduler.advance(401);
  EXPECT_EQ(order, (QStringList{"a", "tick", "b", "tick"}));
  timer->invalidate();
  time.scheduler.advance(1000);
  EXPECT_EQ(order.size(), 4);
  // The two single calls are spent and the timer was invalidated, so the scheduler keeps nothing.
  EXPECT_EQ(time.scheduler.activeTimerCount(), 0);
}

// A timer moved to "now" ticks from the event loop and keeps its interval from that tick;
// a suspended one stays valid and silent until moved to "now" again.
TEST(VirtualScheduler, TimerFiresNowKeepsItsPaceAndSuspends) {
  // Declared outside the block so that it still holds a timer after the scheduler is destroyed.
  std::shared_ptr<Timer> outlived;
  {
    ScopedVirtualTime time;
    auto& clock = time.scheduler;
    QList<qint64> ticks;
    auto timer = Scheduler::shared().repeating(100, [&] { ticks << clock.monotonicMs(); });
    // Ticks at 100 and 200 and stops at 250, halfway to the tick due at 300.
    clock.advance(250);
    EXPECT_EQ(ticks, (QList<qint64>{100, 200}));

    timer->fireNow();
    timer->fireNow();  // moved twice before the loop runs: still one tick
    EXPECT_EQ(ticks.size(), 2) << "never inside the call";
    // Runs what is due without moving the clock, so the tick lands at 250. The interval then
    // counts from there: the next is 350, and the old 300 is dropped.
    clock.advance(0);
    clock.advance(100);
    EXPECT_EQ(ticks, (QList<qint64>{100, 200, 250, 350}));

    timer->suspend();
    EXPECT_TRUE(timer->isSuspended());
    EXPECT_TRUE(timer->isValid());
    // A suspended timer still counts as active, as it can be resumed, but it has no tick waiting.
    EXPECT_EQ(clock.activeTimerCount(), 1);
    EXPECT_EQ(clock.pendingCount(), 0);
    clock.advance(10'000);
    EXPECT_EQ(ticks.size(), 4);

    timer->fireNow();  // resumes
    EXPECT_FALSE(timer->isSuspended());
    // The clock stands at 350 + 10000 = 10350 when the timer is resumed. It ticks there and at
    // 10450, and the clock stops at 10500.
    clock.advance(150);
    EXPECT_EQ(ticks.mid(4), (QList<qint64>{10'350, 10'450}));

    // Moving it from its own tick works as from outside.
    auto self = Scheduler::shared().repeating(1000, [&] {
      // Negative times tell this timer's ticks from those of the first one in the shared list.
      ticks << -clock.monotonicMs();
      outlived->suspend();
    });
    // The callback reaches its own timer through this variable, so it has to be set before the
    // clock moves on.
    outlived = self;
    timer->invalidate();
    EXPECT_EQ(clock.pendingCount(), 1);
    // Started at 10500, the timer ticks at 11500 and suspends itself there. Without that it would
    // tick four more times before 15500.
    clock.advance(5000);
    EXPECT_EQ(ticks.last(), -11'500);
    EXPECT_TRUE(self->isSuspended());
    timer->fireNow();
    clock.advance(1000);
    // Four ticks before the resume, two after it and one from the second timer make seven;
    // fireNow() does not revive an invalidated timer.
    EXPECT_EQ(ticks.size(), 7) << "an invalidated timer stays quiet";
  }
  // The scheduler is gone; the timer's owner may still move or invalidate it.
  outlived->fireNow();
  outlived->suspend();
  outlived->invalidate();
  EXPECT_FALSE(outlived->isValid());
}

TEST(RealScheduler, TimerFiresNowAndSuspends) {
  int slow = 0;
  // With an interval of an hour, a tick within the test can only come from fireNow().
  auto hourly = Scheduler::shared().repeating(3'600'000, [&] { ++slow; });
  hourly->fireNow();
  EXPECT_EQ(slow, 0);
  ASSERT_TRUE(QTest::qWaitFor([&] { return slow == 1; }, 5000));
  hourly->invalidate();

  int fast = 0;
  auto often = Scheduler::shared().repeating(5, [&] { ++fast; });
  ASSERT_TRUE(QTest::qWaitFor([&] { return fast >= 2; }, 5000));
  often->suspend();
  // Lets through events that were already queued, so that a late tick is counted before the number
  // is noted.
  QCoreApplication::processEvents();
  const int atSuspend = fast;
  // Long enough for about twelve ticks at 5 ms, had the timer gone on.
  QTest::qWait(60);
  EXPECT_EQ(fast, atSuspend);
  EXPECT_TRUE(often->isSuspended());
  often->fireNow();
  // fireNow() accounts for one tick; the two after it show that the interval runs again.
  ASSERT_TRUE(QTest::qWaitFor([&] { return fast >= atSuspend + 3; }, 5000)) << "resumed at its pace";
  often->invalidate();
}

// The context is deleted while the call is still waiting, and the call has to be dropped when its
// time comes instead of running without its owner.
TEST(VirtualScheduler, DropsACallWhoseContextIsGone) {
  ScopedVirtualTime time;
  bool ran = false;
  auto* ctx = new QObject;
  Dispatch::after(ctx, 10, [&] { ran = true; });
  delete ctx;
  time.scheduler.advance(20);
  EXPECT_FALSE(ran);
}

TEST(VirtualScheduler, CallsScheduledFromOtherThreadsEachFireOnceOnTheMainThread) {
  ScopedVirtualTime time;
  // Atomic because the test must also count correctly if a call wrongly runs on another thread.
  std::atomic<int> fired{0};
  std::atomic<int> offMain{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < 200; ++i) {
        // Delays from 0 to 49 ms make the calls fall due in a different order from the one they
        // were made in.
        Dispatch::after(i % 50, [&] {
          ++fired;
          if (!Dispatch::isMainThread()) ++offMain;
        });
        (void)Scheduler::shared().monotonicMs();
      }
    });
  // Time moves while the calls are still coming in.
  while (fired.load() < 800 && time.scheduler.monotonicMs() < 100000) time.scheduler.advance(10);
  for (auto& th : threads) th.join();
  // The loop above may stop at its time limit with calls outstanding. After the join no more can
  // be added, and 100 ms covers the longest delay of 49.
  time.scheduler.advance(100);
  EXPECT_EQ(fired.load(), 800);
  EXPECT_EQ(offMain.load(), 0);
  EXPECT_EQ(time.scheduler.pendingCount(), 0);
}

TEST(Dispatch, MainAlwaysPostsEvenOnTheMainThread) {
  bool ran = false;
  Dispatch::main([&] { ran = true; });
  EXPECT_FALSE(ran);
  // Delivers the posted events directly, as no event loop is running here.
  QCoreApplication::sendPostedEvents();
  EXPECT_TRUE(ran);
}

TEST(SerialQueue, RunsJobsInOrderAndDrainsAtShutdown) {
  QStringList seen;
  // The jobs fill the list on the queue's thread. The checks after the block need no lock, since
  // the queue has been destroyed and has finished its jobs by then.
  std::mutex m;
  {
    SerialQueue q("logQueue");
    for (int i = 0; i < 50; ++i)
      q.async([&, i] {
        std::lock_guard lock(m);
        seen << QString::number(i);
      });
    int value = 0;
    // sync() returns only after its job has run, and that job waits behind the fifty before it.
    // This is why value can be read on the next line without a lock.
    q.sync([&] { value = 7; });
    EXPECT_EQ(value, 7);
    q.async([&] {
      std::lock_guard lock(m);
      seen << "last";
    });
  }
  // Fifty numbers and the final job, which was still allowed to run although the queue was
  // destroyed right after it was added.
  ASSERT_EQ(seen.size(), 51);
  EXPECT_EQ(seen.first(), "0");
  EXPECT_EQ(seen.last(), "last");
}

TEST(SerialQueue, StartsItsThreadWithItsFirstJobAndKnowsItsOwnThread) {
  // Linux lists each thread of the process as a directory here, so the count includes threads the
  // test did not start itself. Only the difference from the earlier count matters.
  auto threads = [] { return QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(); };
  const qsizetype before = threads();
  {
    std::vector<std::unique_ptr<SerialQueue>> idle;
    for (int i = 0; i < 8; ++i) idle.push_back(std::make_unique<SerialQueue>(QStringLiteral("idle")));
    EXPECT_EQ(threads(), before);
    EXPECT_FALSE(idle.front()->isCurrent());
    idle.front()->shutdown();  // never started: nothing to join
  }
  SerialQueue q("busy");
  bool onItsThread = false;
  // The job runs on the queue's thread even though the caller waits for it; the caller's own
  // thread is not borrowed.
  q.sync([&] { onItsThread = q.isCurrent(); });
  EXPECT_TRUE(onItsThread);
  EXPECT_FALSE(q.isCurrent());
  EXPECT_EQ(threads(), before + 1);
}

TEST(ProxySettingsTest, InterfacesAreTheUpOnesBesideLoopbackEachOnce) {
  QStringList expected;
  for (const QNetworkInterface& i : QNetworkInterface::allInterfaces())
    if (i.flags().testFlag(QNetworkInterface::IsUp) && !i.flags().testFlag(QNetworkInterface::IsLoopBack))
      expected << i.name();
  QStringList names = platform::ProxySettings::scopedInterfaceNames();
  // A set drops duplicates, so equal sizes mean that no name came twice.
  EXPECT_EQ(names.size(), QSet<QString>(names.begin(), names.end()).size());
  // Neither list promises an order, so both are sorted before they are compared.
  std::sort(expected.begin(), expected.end());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, expected);
}

TEST(ProxySettingsTest, TheRecentListIsReadOnceAtOnceThenAgainOffTheCallersThreadWhenOld) {
  ScopedVirtualTime time;
  struct Reads {
    std::mutex mutex;
    QStringList names{"en0"};
    std::vector<std::thread::id> threads;
  };
  // The reader holds its own reference, so a read on another thread never touches a record that
  // the test has already released.
  auto reads = std::make_shared<Reads>();
  ProxySettings::setSystemReaderForTesting([reads] {
    std::lock_guard lock(reads->mutex);
    reads->threads.push_back(std::this_thread::get_id());
    return reads->names;
  });
  const auto count = [&] {
    std::lock_guard lock(reads->mutex);
    return reads->threads.size();
  };
  const auto change = [&](const QStringList& names) {
    std::lock_guard lock(reads->mutex);
    reads->names = names;
  };

  EXPECT_EQ(ProxySettings::recentScopedInterfaceNames(), QStringList{"en0"});  // the first: at once
  ASSERT_EQ(count(), 1u);
  EXPECT_EQ(reads->threads[0], std::this_thread::get_id());
  change({"en0", "utun3"});
  // One millisecond short of the limit the list still counts as recent. The single millisecond
  // added below makes it exactly kRecentMs old, and that is already too old.
  time.scheduler.advance(ProxySettings::kRecentMs - 1);
  EXPECT_EQ(ProxySettings::recentScopedInterfaceNames(), QStringList{"en0"});  // still recent: not read
  EXPECT_EQ(count(), 1u);
  time.scheduler.advance(1);
  // Old: answered as it is, read again elsewhere, and only once however often it is asked.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(ProxySettings::recentScopedInterfaceNames(), QStringList{"en0"});
  // Virtual time stands still during this wait, so the new list stays recent once it arrives and
  // the repeated asking starts no further read.
  ASSERT_TRUE(QTest::qWaitFor([&] { return ProxySettings::recentScopedInterfaceNames().size() == 2; }, 5000));
  ASSERT_EQ(count(), 2u);
  EXPECT_NE(reads->threads[1], std::this_thread::get_id());
  EXPECT_EQ(ProxySettings::recentScopedInterfaceNames(), (QStringList{"en0", "utun3"}));
  // The reader is shared by the whole process; null takes the test's own one out again.
  ProxySettings::setSystemReaderForTesting(nullptr);
}

TEST(NotificationCenter, DeliversByNameSenderAndContextLifetime) {
  NotificationCenter center;
  int any = 0, fromA = 0, withCtx = 0;
  // Only the addresses of these two are used, to tell one sender from the other.
  int a = 0, b = 0;
  center.addObserver("n", [&](const Notification&) { ++any; });
  center.addObserver("n", [&](const Notification&) { ++fromA; }, nullptr, &a);
  auto* ctx = new QObject;
  center.addObserver("n", [&](const Notification& n) { withCtx += n.userInfo.value("v").toInt(); }, ctx);
  center.post("n", &a, {{"v", 2}});
  center.post("n", &b, {{"v", 3}});
  center.post("other");
  // The observer goes with its context, so the 100 posted next is not added and the sum stays 2 +
  // 3 = 5.
  delete ctx;
  center.post("n", &a, {{"v", 100}});
  // The posts named "n" are counted whoever sent them: a, b and a again. The one named "other" is
  // not.
  EXPECT_EQ(any, 3);
  EXPECT_EQ(fromA, 2);
  EXPECT_EQ(withCtx, 5);
}

TEST(NotificationCenter, AnObserverRemovedDuringAPostIsNotCalled) {
  NotificationCenter center;
  NotificationCenter::ObserverId second = 0;
  bool secondCalled = false;
  // The id is captured by reference because the second observer is registered only afterwards.
  // Removing it from the first callback works as a check because observers are called in the order
  // they were added.
  center.addObserver("n", [&](const Notification&) { center.removeObserver(second); });
  second = center.addObserver("n", [&](const Notification&) { secondCalled = true; });
  center.post("n");
  EXPECT_FALSE(secondCalled);
}

TEST(SerialQueue, MayBeReleasedByOneOfItsOwnJobsAndStillDrains) {
  auto queue = std::make_shared<SerialQueue>("selfRelease");
  std::promise<void> laterJobRan;
  // The shared pointer is moved into a job below, so later jobs are added through this plain
  // pointer.
  SerialQueue* q = queue.get();
  std::promise<void> go;
  std::shared_future<void> goSignal = go.get_future().share();
  // Holds the queue's thread until all three jobs are in. Otherwise the second could release the
  // queue while the third is still being added through q.
  q->async([goSignal] { goSignal.wait(); });
  // The destructor runs on the queue's own thread, which cannot join itself, and the job behind it
  // must still get its turn.
  q->async([queue = std::move(queue)]() mutable { queue.reset(); });  // the last reference dies here
  q->async([&laterJobRan] { laterJobRan.set_value(); });
  go.set_value();
  EXPECT_EQ(laterJobRan.get_future().wait_for(std::chrono::seconds(5)), std::future_status::ready);
}

TEST(LoadableModuleTest, AModuleLoadsByItsEntryAndAMissingOneSaysWhy) {
  // The build directory is fixed at compile time, so the module has to be built before this test
  // runs.
  const QString built = QStringLiteral(PELLORA_TEST_BINARY_DIR "/pellora_keychain.so");
  ASSERT_TRUE(QFile::exists(built));
  QString error;
  EXPECT_NE(platform::loadModuleEntry(built, "pellora_keychain_module", &error), nullptr);
  EXPECT_TRUE(error.isEmpty());

  // The file loads but lacks the entry, and the message must still name the file.
  EXPECT_EQ(platform::loadModuleEntry(built, "no_such_entry", &error), nullptr);
  EXPECT_TRUE(error.contains(QStringLiteral("pellora_keychain.so"))) << error.toStdString();

  // Still holds the message from the failure above, which could hide a missing one here.
  error.clear();
  EXPECT_EQ(platform::loadModuleEntry(QStringLiteral("/nonexistent/pellora_gone.so"), "pellora_gone", &error), nullptr);
  EXPECT_TRUE(error.contains(QStringLiteral("pellora_gone.so"))) << error.toStdString();
  EXPECT_TRUE(error.contains(QStringLiteral("not found"))) << error.toStdString();
}
