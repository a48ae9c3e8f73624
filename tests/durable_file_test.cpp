// The durable writer: a write that fails at any of its system calls leaves the file that was
// there byte for byte and no temporary beside it, tells the disk-full observer when it was
// for want of room, and the next write that succeeds holds everything; on a real full file
// system too.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <sched.h>
#include <thread>

#include "platform/foundation/DurableFile.h"
#include "support/FileBytes.h"
#include "support/WriteFaults.h"

namespace DurableFile = platform::DurableFile;
using Step = WriteFaults::Step;

namespace {

QByteArray bytesOf(char c, int size) { return QByteArray(size, c); }

class DurableFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    DurableFile::setDiskFullObserver([this] { ++diskFull_; });
  }
  void TearDown() override { DurableFile::setDiskFullObserver(nullptr); }

  QString path() const { return dir_.filePath("db.json"); }
  QStringList files() const { return QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden | QDir::System); }

  QTemporaryDir dir_;
  std::atomic<int> diskFull_{0};
};

struct FailureCase {
  const char* name;
  QList<WriteFaults::Fault> faults;
  bool forRoom;  // the observer hears of it
};

// 5,000 bytes in pieces of 1,000: five write calls, any of which may fail.
const FailureCase kReplaceFailures[] = {
    {"no room at the 1st write", {{Step::Write, 0, ENOSPC}}, true},
    {"no room at the 2nd write", {{Step::Write, 1, ENOSPC}}, true},
    {"no room at the 3rd write", {{Step::Write, 2, ENOSPC}}, true},
    {"no room at the 4th write", {{Step::Write, 3, ENOSPC}}, true},
    {"no room at the last write", {{Step::Write, 4, ENOSPC}}, true},
    {"over quota at a write", {{Step::Write, 2, EDQUOT}}, true},
    {"a short write, then no room", {{Step::Write, 1, 0, 10}, {Step::Write, 2, ENOSPC}}, true},
    {"a write that takes nothing", {{Step::Write, 3, 0, 0}}, false},
    {"an I/O error at a write", {{Step::Write, 1, EIO}}, false},
    {"no room at the sync", {{Step::Sync, 0, ENOSPC}}, true},
    {"an I/O error at the sync", {{Step::Sync, 0, EIO}}, false},
    {"no room to name the temporary", {{Step::Link, 0, ENOSPC}}, true},
    {"a failing close", {{Step::Close, 0, EIO}}, false},
    {"no room at the rename", {{Step::Rename, 0, ENOSPC}}, true},
    {"no room to open", {{Step::Open, 0, ENOSPC}}, true},
};

TEST_F(DurableFileTest, AReplaceThatFailsAnywhereLeavesTheOldFileAndNoTemporary) {
  const QByteArray old = "{\"list\":[1,2,3]}";
  const QByteArray next = bytesOf('n', 5000);
  for (const bool hadFile : {true, false}) {
    for (const FailureCase& c : kReplaceFailures) {
      SCOPED_TRACE(std::string(c.name) + (hadFile ? ", over a file" : ", no file before"));
      QFile::remove(path());
      if (hadFile) writeFile(path(), old);
      diskFull_ = 0;
      QString error;
      {
        WriteFaults faults(c.faults, 1000);
        const bool written = DurableFile::replace(path(), next, &error);
        // A file system without unnamed files writes the temporary under its name at once.
        if (c.faults[0].step == Step::Link && faults.calls(Step::Link) == 0) continue;
        EXPECT_FALSE(written);
      }
      EXPECT_TRUE(error.contains(path())) << qPrintable(error);
      EXPECT_EQ(diskFull_, c.forRoom ? 1 : 0);
      if (hadFile) {
        EXPECT_EQ(readFile(path()), old);
        EXPECT_EQ(files(), QStringList{"db.json"});
      } else {
        EXPECT_EQ(files(), QStringList{});
      }

      // Room again: the next write holds all of it.
      ASSERT_TRUE(DurableFile::replace(path(), next, &error)) << qPrintable(error);
      EXPECT_EQ(readFile(path()), next);
      EXPECT_EQ(files(), QStringList{"db.json"});
    }
  }
}

TEST_F(DurableFileTest, ShortWritesAreCarriedOnToTheWholeFile) {
  const QByteArray next = bytesOf('s', 4099);
  {
    WriteFaults faults({}, 7);  // every call takes 7 bytes at most
    ASSERT_TRUE(DurableFile::replace(path(), next));
    EXPECT_EQ(faults.calls(Step::Write), (4099 + 6) / 7);
    ASSERT_TRUE(DurableFile::append(path(), "tail"));
  }
  EXPECT_EQ(readFile(path()), next + "tail");
  EXPECT_EQ(diskFull_, 0);
}

TEST_F(DurableFileTest, AnAppendThatFailsCutsTheFileBackToItsOldLength) {
  const QByteArray old = "record--*--";
  const struct {
    const char* name;
    QList<WriteFaults::Fault> faults;
  } cases[] = {
      {"no room after a first piece", {{Step::Write, 1, ENOSPC}}},
      {"a short write, then no room", {{Step::Write, 0, 0, 3}, {Step::Write, 1, ENOSPC}}},
      {"a failing close", {{Step::Close, 0, EIO}}},
      {"no room to open", {{Step::Open, 0, ENOSPC}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    writeFile(path(), old);
    {
      WriteFaults faults(c.faults, 4);
      QString error;
      EXPECT_FALSE(DurableFile::append(path(), "another record--*--", &error));
      EXPECT_FALSE(error.isEmpty());
    }
    EXPECT_EQ(readFile(path()), old);
    ASSERT_TRUE(DurableFile::append(path(), "next--*--"));
    EXPECT_EQ(readFile(path()), old + "next--*--");
  }

  // A missing file is made whole, or not at all.
  QFile::remove(path());
  {
    WriteFaults faults({{Step::Write, 0, ENOSPC}});
    EXPECT_FALSE(DurableFile::append(path(), "first--*--"));
  }
  EXPECT_EQ(files(), QStringList{});
  ASSERT_TRUE(DurableFile::append(path(), "first--*--"));
  EXPECT_EQ(readFile(path()), "first--*--");
}

TEST_F(DurableFileTest, TheNewFileKeepsTheOldOnesPermissions) {
  writeFile(path(), "old");
  ASSERT_EQ(::chmod(QFile::encodeName(path()).constData(), 0640), 0);
  ASSERT_TRUE(DurableFile::replace(path(), "new"));
  struct stat st {};
  ASSERT_EQ(::stat(QFile::encodeName(path()).constData(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
}

// A small file system filled to its last block: the writes fail as the disk says, and the
// file that was there stays whole. A buffered writer reports success here for files of a
// few kilobytes and leaves an empty file. Needs a mount of its own: the writing thread gets a
// private mount namespace, which goes with it.
TEST_F(DurableFileTest, OnARealFullFileSystemTheOldFileStaysWhole) {
  const QString mountPoint = dir_.filePath("small");
  ASSERT_TRUE(QDir().mkpath(mountPoint));
  QString skipped;
  QStringList failures;
  std::thread writer([&] {
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
      skipped = QStringLiteral("no mount namespace of its own here (%1): needs CAP_SYS_ADMIN").arg(qt_error_string(errno));
      return;
    }
    const QByteArray where = QFile::encodeName(mountPoint);
    if (::mount("pellora-full", where.constData(), "tmpfs", 0, "size=64k") != 0) {
      skipped = QStringLiteral("cannot mount a small tmpfs (%1)").arg(qt_error_string(errno));
      return;
    }
    const auto check = [&](bool ok, const QString& what) {
      if (!ok) failures << what;
    };
    const QString file = mountPoint + "/defaults.json";
    // A whole page, so that even a small append needs a block the disk no longer has.
    const QByteArray good = bytesOf('g', 4096);
    check(DurableFile::replace(file, good), "the first write, with room");
    // Fill every block that is left.
    {
      QFile filler(mountPoint + "/filler");
      filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered);
      const QByteArray block(4096, 'f');
      while (filler.write(block) == block.size()) {
      }
      const QByteArray byte(1, 'f');
      while (filler.write(byte) == 1) {
      }
    }
    const int heardBefore = diskFull_;
    for (const int size : {100, 4096, 16 * 1024, 40 * 1024}) {
      QString error;
      check(!DurableFile::replace(file, bytesOf('x', size), &error), QStringLiteral("a %1-byte replace failed").arg(size));
      check(error.contains("No space left"), QStringLiteral("the reason of a %1-byte replace: %2").arg(size).arg(error));
      check(readFile(file) == good, QStringLiteral("the old file after a %1-byte replace").arg(size));
      check(!DurableFile::append(file, bytesOf('a', size)), QStringLiteral("a %1-byte append failed").arg(size));
      check(readFile(file) == good, QStringLiteral("the old file after a %1-byte append").arg(size));
    }
    check(diskFull_ - heardBefore == 8, QStringLiteral("disk full heard %1 times").arg(diskFull_ - heardBefore));
    check(QDir(mountPoint).entryList(QDir::Files | QDir::Hidden).size() == 2, "no temporary left");
    QFile::remove(mountPoint + "/filler");
    check(DurableFile::replace(file, bytesOf('y', 20000)) && readFile(file) == bytesOf('y', 20000),
          "a write once there is room again");
    ::umount2(where.constData(), MNT_DETACH);
  });
  writer.join();
  if (!skipped.isEmpty()) GTEST_SKIP() << qPrintable(skipped);
  EXPECT_TRUE(failures.isEmpty()) << qPrintable(failures.join('\n'));
}

}  // namespace
