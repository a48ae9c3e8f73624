// Every store of the application under failing writes (no room at every write, no room at
// the rename, a short write, a failing close): the file on disk stays the one before, byte
// for byte, with nothing beside it; memory keeps the change; and the next change that can
// be written holds every change. The user hears of a full disk once per run.
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <QtTest/QTest>

#include <functional>
#include <memory>

#include "Common/Utils/DiskFullNotice.h"
#include "Common/Utils/FavoritesManager.h"
#include "Common/Utils/ImageHistoryManager.h"
#include "Core/DebugLog.h"
#include "Core/Localized.h"
#include "Core/QNLog.h"
#include "Module/ChatBot/ViewModel/ChatBotViewModel.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Toast.h"
#include "support/FileBytes.h"
#include "support/LogFiles.h"
#include "support/RootWindowTest.h"
#include "support/WriteFaults.h"

namespace {

using Step = WriteFaults::Step;

// One store, driven by numbered changes: change n adds the record n.
struct Store {
  QString file;                            // the file every change rewrites or appends to
  std::function<void(int)> change;         // makes change n and writes it
  std::function<QList<int>()> inMemory;    // the records the running store holds
  std::function<QList<int>()> onDisk;      // the records a fresh start reads
  bool appends = false;                    // changes are appended, not renamed in
};

QImage pictureOf(int n) {
  QImage image(8, 6, QImage::Format_RGB32);
  image.fill(QColor::fromRgb(n * 40 % 256, 90, 200));
  return image;
}

std::shared_ptr<Store> history(const QString& folder) {
  auto names = std::make_shared<int>(0);
  auto manager = std::make_shared<ImageHistoryManager>(folder, [] { return 1000.0; },
                                                       [names] { return QStringLiteral("P%1").arg(++*names); });
  auto store = std::make_shared<Store>();
  store->file = manager->dbJSONURL();
  store->change = [manager](int n) {
    manager->addHistory(pictureOf(n), n, pictureOf(n + 100), std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                        std::nullopt, std::nullopt);
  };
  const auto ids = [](const ImageHistoryManager& m) {
    QList<int> out;
    for (const auto& r : m.list) out << int(r->templateID.value_or(-1));
    return out;
  };
  store->inMemory = [manager, ids] { return ids(*manager); };
  store->onDisk = [folder, ids] {
    const ImageHistoryManager fresh(folder);
    // Every listed picture is there too.
    for (const auto& r : fresh.list) {
      EXPECT_FALSE(QImage(fresh.picturePath(r->imageName)).isNull()) << qPrintable(r->imageName);
      EXPECT_EQ(fresh.templateImage(r).value_or(QImage()), pictureOf(int(*r->templateID) + 100));
    }
    return ids(fresh);
  };
  return store;
}

std::shared_ptr<Store> favorites(const QString& folder) {
  auto manager = std::make_shared<FavoritesManager>(folder, [] { return 1000.0; });
  auto store = std::make_shared<Store>();
  store->file = manager->dbJSONURL();
  store->change = [manager](int n) { manager->add(n, std::nullopt, std::nullopt, std::nullopt); };
  const auto ids = [](const FavoritesManager& m) {
    QList<int> out;
    for (const auto& f : m.list) out << int(f->templateID);
    return out;
  };
  store->inMemory = [manager, ids] { return ids(*manager); };
  store->onDisk = [folder, ids] { return ids(FavoritesManager(folder)); };
  return store;
}

QList<int> chatIds(const QList<std::shared_ptr<ChatBotMessageModel>>& list) {
  QList<int> out;
  for (const auto& m : list)
    if (m->type == MessageType::user) out << m->message.toInt();
  return out;
}

std::shared_ptr<Store> chat(const QString& folder) {
  auto vm = std::make_shared<ChatBotViewModel>(folder);
  auto store = std::make_shared<Store>();
  store->file = vm->dbJSONURL();
  store->change = [vm](int n) {
    vm->messageList.append(ChatBotMessageModel::make(MessageType::user, QString::number(n)));
    vm->saveStore();
  };
  store->inMemory = [vm] { return chatIds(vm->messageList); };
  store->onDisk = [folder] { return chatIds(ChatBotViewModel(folder).messageList); };
  return store;
}

QList<int> settingsIds(const platform::UserDefaults& d) {
  QList<int> out;
  for (int n = 1; n <= 10; ++n)
    if (d.contains(QStringLiteral("k%1").arg(n))) out << int(d.integerForKey(QStringLiteral("k%1").arg(n)));
  return out;
}

std::shared_ptr<Store> settings(const QString& folder) {
  const QString path = folder + "/defaults.json";
  // A long coalescing window: the test's synchronize() is the write.
  auto defaults = std::make_shared<platform::UserDefaults>(path, 60'000);
  auto store = std::make_shared<Store>();
  store->file = path;
  store->change = [defaults](int n) {
    defaults->set(QStringLiteral("k%1").arg(n), n);
    defaults->synchronize();
  };
  store->inMemory = [defaults] { return settingsIds(*defaults); };
  store->onDisk = [path] { return settingsIds(platform::UserDefaults(path)); };
  return store;
}

QList<int> logIds(const QByteArray& text) {
  QList<int> out;
  for (const QJsonObject& r : logfiles::records(text)) out << r["key2"].toString().toInt();
  return out;
}

std::shared_ptr<Store> eventLog(const QString& folder) {
  auto log = std::make_shared<QNLog>(folder);
  auto store = std::make_shared<Store>();
  store->file = log->logFileURL();
  store->appends = true;
  auto logged = std::make_shared<QList<int>>();
  store->change = [log, logged](int n) {
    log->log("test", QString::number(n));
    *logged << n;
    log->flush();
  };
  // What the log holds is in the file or still waiting for it; flush() writes it all.
  store->inMemory = [log, logged] { return *logged; };
  store->onDisk = [path = store->file] { return logIds(readFile(path)); };
  return store;
}

struct Kind {
  const char* name;
  std::function<std::shared_ptr<Store>(const QString& folder)> make;
};
const Kind kStores[] = {{"history", history},     {"favourites", favorites}, {"chat", chat},
                        {"settings", settings},   {"event log", eventLog}};

struct FaultCase {
  const char* name;
  QList<WriteFaults::Fault> faults;
  bool renameOnly;  // a change that is appended never reaches it
};
const FaultCase kFaults[] = {
    {"no room at every write", diskFull(), false},
    {"no room at the rename", {{Step::Rename, -1, ENOSPC}}, true},
    {"a short write, then no room", {{Step::Write, 0, 0, 10}, {Step::Write, -1, ENOSPC}}, false},
    {"a failing close", {{Step::Close, -1, EIO}}, false},
};

class StoreWriteFailures : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    setDebugSinkForTesting([](const QString&) {});
  }
  void TearDown() override { setDebugSinkForTesting(nullptr); }
  QTemporaryDir dir_;
};

TEST_F(StoreWriteFailures, TheFileStaysAsItWasAndTheNextWriteHoldsEveryChange) {
  int round = 0;
  for (const Kind& kind : kStores) {
    for (const FaultCase& fault : kFaults) {
      SCOPED_TRACE(std::string(kind.name) + ", " + fault.name);
      const QString folder = dir_.filePath(QString::number(++round));
      ASSERT_TRUE(QDir().mkpath(folder));
      std::shared_ptr<Store> store = kind.make(folder);
      if (store->appends && fault.renameOnly) continue;
      for (int n = 1; n <= 3; ++n) store->change(n);
      const QByteArray before = readFile(store->file);
      ASSERT_FALSE(before.isEmpty());
      const QStringList filesBefore = QDir(folder).entryList(QDir::Files | QDir::Hidden);
      {
        WriteFaults faults(fault.faults);
        store->change(4);
        EXPECT_EQ(readFile(store->file), before);
        EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), filesBefore);
        EXPECT_EQ(store->inMemory(), (QList<int>{1, 2, 3, 4}));
      }
      store->change(5);
      EXPECT_EQ(store->onDisk(), (QList<int>{1, 2, 3, 4, 5}));
    }
  }
}

// The first write that finds no room shows one toast on the top screen, once there is one
// it may go on; every later one, and a failure for another reason, says nothing.
class DiskFullToast : public RootWindowTest {
 protected:
  void SetUp() override {
    RootWindowTest::SetUp();
    DiskFullNotice::resetForTesting();
    DiskFullNotice::install([this](platform::ViewController* top) { return top == root && rootTakesToasts; });
    platform::Toast::setObserverForTesting(
        [this](const QWidget* view, const QString& message, qint64, platform::ToastPosition) {
          toasts << message;
          views << view;
        });
  }
  void TearDown() override {
    platform::Toast::setObserverForTesting(nullptr);
    platform::DurableFile::setDiskFullObserver(nullptr);
    DiskFullNotice::resetForTesting();
    RootWindowTest::TearDown();
  }
  bool rootTakesToasts = true;
  QStringList toasts;
  QList<const QWidget*> views;
};

TEST_F(DiskFullToast, IsShownOncePerRun) {
  QTemporaryDir dir;
  const QString path = dir.filePath("file");
  {
    WriteFaults faults({{Step::Write, -1, EIO}});
    EXPECT_FALSE(platform::DurableFile::replace(path, "x"));
  }
  QTest::qWait(50);
  EXPECT_TRUE(toasts.isEmpty());
  rootTakesToasts = false;  // a launch screen, say
  {
    WriteFaults faults(diskFull());
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(platform::DurableFile::replace(path, "x"));
    EXPECT_FALSE(platform::DurableFile::append(path, "x"));
  }
  QTest::qWait(700);
  EXPECT_TRUE(toasts.isEmpty());
  rootTakesToasts = true;
  ASSERT_TRUE(QTest::qWaitFor([&] { return !toasts.isEmpty(); }, 2000));
  QTest::qWait(50);
  EXPECT_EQ(toasts, QStringList{localized("disk_full")});
  EXPECT_EQ(views, QList<const QWidget*>{root->view()});
}

}  // namespace
