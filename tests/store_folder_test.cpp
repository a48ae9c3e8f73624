// The stores' move from the caches folder to the data folder: from each state a start can
// find (nothing, the old place, the new one, a copy cut short, both places), the store
// ends in one place with every file, and a move the disk has no room for leaves the store
// where it was.
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include "Common/Utils/FavoritesManager.h"
#include "Common/Utils/StoreFolder.h"
#include "Core/DebugLog.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Folders.h"
#include "support/FileBytes.h"
#include "support/QtPrinters.h"
#include "support/WriteFaults.h"

namespace {

// Both places end in this name, so in the tests that call move directly the old and new paths
// differ only in their parent, Caches or Data.
const QString kName = QStringLiteral("com.example.imageHistory");

// A store folder's files and their bytes.
QMap<QString, QByteArray> contents(const QString& folder) {
  QMap<QString, QByteArray> out;
  // Hidden files are listed too, so a left-over .moved mark would show as an extra entry. A folder
  // that does not exist gives an empty map, which is what the "nothing yet" case compares with.
  for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden)) out[name] = readFile(folder + '/' + name);
  return out;
}

class StoreFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    // The sink is global and outlives the fixture, so TearDown has to put it back.
    setDebugSinkForTesting([](const QString&) {});
    store_ = {{"db.json", R"({"list":[{"date":1,"imageName":"A"}]})"}, {"A.png", QByteArray(3000, 'p')}};
  }
  void TearDown() override { setDebugSinkForTesting(nullptr); }

  QString oldParent() const { return dir_.filePath("Caches"); }
  QString newParent() const { return dir_.filePath("Data"); }
  QString oldPlace() const { return oldParent() + '/' + kName; }
  QString newPlace() const { return newParent() + '/' + kName; }
  void fill(const QString& folder, const QMap<QString, QByteArray>& files) {
    QDir().mkpath(folder);
    for (auto it = files.begin(); it != files.end(); ++it) writeFile(folder + '/' + it.key(), it.value());
  }
  QStringList entries(const QString& parent) const {
    // Folders and hidden names count, so a stray .moving folder beside the store is seen. A
    // missing parent reads the same as an empty one.
    return QDir(parent).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
  }

  QTemporaryDir dir_;
  QMap<QString, QByteArray> store_;
};

TEST_F(StoreFolderTest, EveryStateAStartCanFindEndsWithTheStoreInOnePlace) {
  const QMap<QString, QByteArray> other = {{"db.json", R"({"list":[]})"}};
  const struct {
    const char* name;
    std::function<void()> before;
    // Handed to move as its last argument, so a move between file systems can be tested inside one
    // temporary folder.
    bool byCopy;
    QMap<QString, QByteArray> expected;  // in the new place
    QStringList oldLeft;                 // what stays in the caches folder
  } cases[] = {
      {"the old place only", [&] { fill(oldPlace(), store_); }, false, store_, {}},
      {"the old place only, on another file system", [&] { fill(oldPlace(), store_); }, true, store_, {}},
      {"nothing yet", [] {}, false, {}, {}},
      {"the new place only", [&] { fill(newPlace(), store_); }, false, store_, {}},
      {"a copy cut short",
       [&] {
         fill(oldPlace(), store_);
         // The partial copy lies beside the new place under its own suffix, with four bytes of
         // db.json and no A.png. Expecting exactly store_ means it may be neither taken for the
         // store nor left lying there.
         fill(newPlace() + ".moving", {{"db.json", "{\"li"}});
       },
       true, store_, {}},
      {"a copy cut short, found again on one file system",
       [&] {
         fill(oldPlace(), store_);
         fill(newPlace() + ".moving", {{"A.png", "pp"}});
       },
       false, store_, {}},
      {"both places, the old one marked as copied",
       [&] {
         fill(newPlace(), store_);
         // The mark says the new place already has the files, so the old folder goes and its
         // differing db.json must not replace the new one.
         fill(oldPlace(), {{"db.json", "old"}, {".moved", ""}});
       },
       false, store_, {}},
      {"both places without the mark: the old one is left alone",
       [&] {
         fill(newPlace(), store_);
         fill(oldPlace(), other);
       },
       false, store_, {kName}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one temporary folder, so both parents are wiped first. Only Caches is made
    // again; Data is missing unless the case fills it.
    QDir(oldParent()).removeRecursively();
    QDir(newParent()).removeRecursively();
    QDir().mkpath(oldParent());
    c.before();
    EXPECT_EQ(StoreFolder::move(oldParent(), newParent(), kName, c.byCopy), newPlace());
    EXPECT_EQ(contents(newPlace()), c.expected);
    EXPECT_EQ(entries(oldParent()), c.oldLeft);
    // With nothing to move, the new path is still returned, but no empty folder may appear under
    // Data.
    EXPECT_EQ(entries(newParent()), c.expected.isEmpty() ? QStringList{} : QStringList{kName});
    if (!c.oldLeft.isEmpty()) {
      EXPECT_EQ(contents(oldPlace()), other);
    }
    // A second start finds it in place and changes nothing.
    EXPECT_EQ(StoreFolder::move(oldParent(), newParent(), kName, c.byCopy), newPlace());
    EXPECT_EQ(contents(newPlace()), c.expected);
  }
}

TEST_F(StoreFolderTest, ACopyWithoutRoomLeavesTheStoreWhereItWasForThisRun) {
  fill(oldPlace(), store_);
  for (const WriteFaults::Fault& fault : {WriteFaults::Fault{WriteFaults::Step::Write, 1, ENOSPC},
                                          WriteFaults::Fault{WriteFaults::Step::Rename, 2, ENOSPC}}) {
    {
      // The faults live only for this block, so the checks after it and the last move run without
      // them.
      WriteFaults faults({fault});
      EXPECT_EQ(StoreFolder::move(oldParent(), newParent(), kName, true), oldPlace());
    }
    EXPECT_EQ(contents(oldPlace()), store_);
    // No partial copy may stay behind, which also gives the second fault the same starting state
    // as the first.
    EXPECT_EQ(entries(newParent()), QStringList{});
  }
  EXPECT_EQ(StoreFolder::move(oldParent(), newParent(), kName, true), newPlace());
  EXPECT_EQ(contents(newPlace()), store_);
  EXPECT_EQ(entries(oldParent()), QStringList{});
}

// The stores find their earlier records in the data folder after the first start.
TEST_F(StoreFolderTest, TheStoresMoveOutOfTheCachesAtTheirFirstUse) {
  platform::Folders::setRootForTesting(dir_.path());
  const QString name = platform::Bundle::main().bundleIdentifier() + ".Favorites";
  fill(platform::Folders::caches() + '/' + name,
       {{"db.json", R"({"list":[{"date":5,"templateID":77},{"date":6,"templateID":78}]})"}});
  // Asking for the folder is what makes the move. The root is put back right after it, before an
  // ASSERT can leave the test early; the manager below is given the full path and does not need
  // the root.
  const QString folder = FavoritesManager::defaultFolder();
  platform::Folders::setRootForTesting({});
  EXPECT_EQ(folder, dir_.filePath("Data/") + name);
  FavoritesManager favorites(folder);
  ASSERT_EQ(favorites.list.size(), 2);
  EXPECT_EQ(favorites.list[1]->templateID, 78);
  EXPECT_EQ(entries(dir_.filePath("Caches")), QStringList{});
}

}  // namespace
