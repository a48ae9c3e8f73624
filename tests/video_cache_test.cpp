// The demonstration-video cache: stored videos at once, one download per address at a
// time whose answer reaches everyone who asked during it, failures that leave nothing
// behind; and the download task under it.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include "Common/Utils/VideoCache.h"
#include "Core/UtilsText.h"
#include "localservice/DemoContent.h"
#include "platform/foundation/Folders.h"
#include "support/ServiceHarness.h"
#include "support/WriteFaults.h"

using localservice::Operation;
using localservice::Reply;

namespace {

struct VideoOutcome {
  int calls = 0;
  std::optional<QUrl> local;
};

std::shared_ptr<VideoOutcome> loadVideo(VideoCache& cache, const QUrl& url) {
  auto out = std::make_shared<VideoOutcome>();
  cache.loadVideo(url, nullptr, [out](const std::optional<QUrl>& local) {
    ++out->calls;
    out->local = local;
  });
  return out;
}

bool waitFor(const std::shared_ptr<VideoOutcome>& out) {
  return QTest::qWaitFor([&] { return out->calls > 0; }, 15000);
}

// Download files left in the caches folder.
QStringList leftoverDownloads() {
  return QDir(platform::Folders::caches()).entryList({"Download-*"}, QDir::Files);
}

// A tool's demo clip under an address of its own per test step (the service reads the
// path; the cache keys on the whole address).
const QString kTool = QStringLiteral("ai_cartoon");
QString demo(int n) { return QStringLiteral("/videos/%1.mp4?copy=%2").arg(kTool).arg(n); }

class VideoCacheTest : public ::testing::Test {
 protected:
  // Each case starts from empty folders, whichever cases ran before it in this process:
  // what an earlier one stored or planted is not this one's.
  struct EmptyFolders {
    EmptyFolders() {
      QDir(platform::Folders::caches() + QStringLiteral("/VideoCache")).removeRecursively();
      for (const QString& name : leftoverDownloads()) QFile::remove(platform::Folders::caches() + '/' + name);
    }
  };
  void SetUp() override { ASSERT_TRUE(h.started); }
  int videoRequests() const { return int(h.service.requests(Operation::Video).size()); }
  EmptyFolders emptyFolders;
  ServiceHarness h;
  VideoCache cache;
};

TEST_F(VideoCacheTest, DownloadsOnceThenHandsOutTheStoredFileBeforeReturning) {
  const QUrl url(h.url(demo(1)));
  auto first = loadVideo(cache, url);
  EXPECT_EQ(first->calls, 0);
  EXPECT_TRUE(cache.downloadingVideos().contains(url));
  // Asked twice more while downloading: not downloaded again, but answered with the first.
  auto second = loadVideo(cache, url);
  auto third = loadVideo(cache, url);
  EXPECT_EQ(second->calls, 0);
  ASSERT_TRUE(waitFor(first));
  ASSERT_TRUE(waitFor(second));
  ASSERT_TRUE(waitFor(third));
  ASSERT_TRUE(first->local);
  const QString path = first->local->toLocalFile();
  EXPECT_EQ(QFileInfo(path).fileName(), sha256Hex(url.toString()) + ".mp4");
  EXPECT_EQ(QFileInfo(path).absolutePath(), QFileInfo(cache.cacheDirectory()).absoluteFilePath());
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll(), localservice::DemoContent::demoVideo(kTool));
  EXPECT_TRUE(cache.downloadingVideos().isEmpty());
  EXPECT_TRUE(leftoverDownloads().isEmpty());

  auto stored = loadVideo(cache, url);
  EXPECT_EQ(stored->calls, 1);  // synchronous
  EXPECT_EQ(stored->local, first->local);
  QTest::qWait(20);
  for (const auto& waited : {second, third}) {
    EXPECT_EQ(waited->calls, 1);
    EXPECT_EQ(waited->local, first->local);
  }
  EXPECT_EQ(videoRequests(), 1);
}

TEST_F(VideoCacheTest, FailedDownloadsLeaveNoFileAndTheNextRequestDownloadsAgain) {
  const struct {
    const char* name;
    std::optional<Reply> reply;  // none: the connection is refused
  } cases[] = {
      {"404", Reply::code(404).withStatus(404)},
      {"500", Reply::raw("oops", 500)},
      {"empty 200", Reply::empty(200)},
      {"cut off", Reply::cutOff()},
      {"refused", std::nullopt},
  };
  int n = 10;
  for (const auto& c : cases) {
    const QString path = demo(++n);
    const QUrl url(c.reply ? h.url(path) : refusedBaseUrl() + path);
    if (c.reply) h.service.scriptNext(Operation::Video, *c.reply);
    auto failed = loadVideo(cache, url);
    auto waited = loadVideo(cache, url);  // while the first downloads: told the same
    ASSERT_TRUE(waitFor(failed)) << c.name;
    ASSERT_TRUE(waitFor(waited)) << c.name;
    EXPECT_FALSE(failed->local) << c.name;
    EXPECT_FALSE(waited->local) << c.name;
    EXPECT_EQ(waited->calls, 1) << c.name;
    EXPECT_FALSE(QFile::exists(cache.localPath(url))) << c.name;
    EXPECT_FALSE(cache.downloadingVideos().contains(url)) << c.name;
    // The session's thread may still hold its handle for a moment after the completion ran.
    EXPECT_TRUE(QTest::qWaitFor([] { return leftoverDownloads().isEmpty(); }, 5000)) << c.name;
    if (!c.reply) continue;
    const int before = videoRequests();
    auto retry = loadVideo(cache, url);
    ASSERT_TRUE(waitFor(retry)) << c.name;
    EXPECT_TRUE(retry->local) << c.name;
    EXPECT_EQ(videoRequests(), before + 1) << c.name;
  }
}

TEST_F(VideoCacheTest, TwoAddressesDownloadInParallel) {
  h.service.scriptNext(Operation::Video, Reply::standard().delayed(300));
  h.service.scriptNext(Operation::Video, Reply::standard().delayed(300));
  const QUrl a(h.url(demo(21))), b(h.url(demo(22)));
  auto first = loadVideo(cache, a);
  auto second = loadVideo(cache, b);
  EXPECT_EQ(cache.downloadingVideos(), QSet<QUrl>({a, b}));
  ASSERT_TRUE(waitFor(first));
  ASSERT_TRUE(waitFor(second));
  EXPECT_TRUE(first->local && second->local);
  EXPECT_NE(first->local, second->local);
  EXPECT_EQ(videoRequests(), 2);
}

TEST_F(VideoCacheTest, DownloadTaskKeepsItsFileOnlyUntilTheLastHandleUnlessMoved) {
  struct Outcome {
    std::mutex mutex;
    std::shared_ptr<platform::DownloadedFile> file;
    int status = -1;
    std::optional<platform::UrlError> error;
    bool done = false;
  };
  const auto download = [&](const QString& url) {
    auto out = std::make_shared<Outcome>();
    platform::UrlRequest request;
    request.url = QUrl(url);
    platform::UrlSession::shared().downloadTask(
        request, [out](std::shared_ptr<platform::DownloadedFile> file, int status,
                       const std::optional<platform::UrlError>& error) {
          std::lock_guard lock(out->mutex);
          out->file = file;
          out->status = status;
          out->error = error;
          out->done = true;
        });
    EXPECT_TRUE(QTest::qWaitFor([&] { std::lock_guard lock(out->mutex); return out->done; }, 15000));
    return out;
  };
  // A 404 is a reply: its body is downloaded like any other.
  h.service.scriptNext(Operation::Video, Reply::raw("no such video", 404));
  auto notFound = download(h.url(demo(31)));
  ASSERT_TRUE(notFound->file);
  EXPECT_EQ(notFound->status, 404);
  const QString tempPath = notFound->file->path();
  EXPECT_TRUE(tempPath.startsWith(platform::Folders::caches()));
  QFile body(tempPath);
  ASSERT_TRUE(body.open(QIODevice::ReadOnly));
  EXPECT_EQ(body.readAll(), "no such video");
  notFound->file.reset();
  EXPECT_FALSE(QFile::exists(tempPath));

  auto ok = download(h.url(demo(32)));
  ASSERT_TRUE(ok->file);
  const QString target = platform::Folders::caches() + "/moved.mp4";
  ASSERT_TRUE(ok->file->moveTo(target));
  ok->file.reset();
  EXPECT_TRUE(QFile::exists(target));
  QFile::remove(target);

  auto refused = download(refusedBaseUrl() + demo(33));
  EXPECT_FALSE(refused->file);
  ASSERT_TRUE(refused->error);
  EXPECT_EQ(refused->error->code, platform::UrlError::CannotConnectToHost);
  EXPECT_TRUE(leftoverDownloads().isEmpty());
}

// The stored clips hold at most the cache's total: each new one pushes out the oldest
// stored, never itself, and an earlier run's excess goes at the first use.
TEST_F(VideoCacheTest, AVideoIsStoredThoughItsFolderWentAwayWhileItCame) {
  // Looking a video up makes no folder; storing one makes it again if it has gone.
  const QUrl url(h.url(demo(7)));
  h.service.scriptNext(Operation::Video, Reply::standard().delayed(300));
  auto loaded = loadVideo(cache, url);
  QTest::qWait(50);  // the first call's tidying of the folder has run
  ASSERT_EQ(loaded->calls, 0);
  ASSERT_TRUE(QDir(cache.cacheDirectory()).removeRecursively());
  const QString path = cache.localPath(url);
  EXPECT_FALSE(QFileInfo::exists(QFileInfo(path).absolutePath()));
  ASSERT_TRUE(waitFor(loaded));
  ASSERT_TRUE(loaded->local);
  EXPECT_EQ(loaded->local->toLocalFile(), path);
  EXPECT_TRUE(QFileInfo(path).isFile());
}

TEST_F(VideoCacheTest, StoredClipsHoldABoundedTotalOldestOutFirst) {
  const qint64 clip = localservice::DemoContent::demoVideo(kTool).size();
  ASSERT_GT(clip, 0);
  VideoCache bounded(2 * clip + clip / 2);  // room for two clips
  // Left by an earlier run: three clips, the oldest first.
  const QString dir = bounded.cacheDirectory();
  int daysAgo = 3;
  for (const char* name : {"old-a.mp4", "old-b.mp4", "old-c.mp4"}) {
    QFile old(dir + "/" + name);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write(QByteArray(clip, 'o'));
    old.flush();  // else the write at close would date it now
    old.setFileTime(QDateTime::currentDateTime().addDays(-daysAgo--), QFileDevice::FileModificationTime);
  }
  const auto stored = [&] { return QDir(dir).entryList({"*.mp4"}, QDir::Files, QDir::Time); };
  const auto name = [&](int n) { return QFileInfo(bounded.localPath(QUrl(h.url(demo(n))))).fileName(); };

  // The first use trims, even when its download fails.
  h.service.scriptNext(Operation::Video, Reply::code(404).withStatus(404));
  auto failed = loadVideo(bounded, QUrl(h.url(demo(40))));
  ASSERT_TRUE(waitFor(failed));
  EXPECT_TRUE(QTest::qWaitFor([&] { return stored() == QStringList({"old-c.mp4", "old-b.mp4"}); }, 5000))
      << stored().join(' ').toStdString();

  auto first = loadVideo(bounded, QUrl(h.url(demo(41))));
  ASSERT_TRUE(waitFor(first));
  ASSERT_TRUE(first->local);
  EXPECT_TRUE(QTest::qWaitFor([&] { return stored() == QStringList({name(41), "old-c.mp4"}); }, 5000))
      << stored().join(' ').toStdString();
  for (int n = 42; n <= 43; ++n) {
    QTest::qWait(20);  // a later modification time than the clip before
    auto next = loadVideo(bounded, QUrl(h.url(demo(n))));
    ASSERT_TRUE(waitFor(next));
    ASSERT_TRUE(next->local);
    EXPECT_TRUE(QTest::qWaitFor([&] { return stored() == QStringList({name(n), name(n - 1)}); }, 5000))
        << n << ": " << stored().join(' ').toStdString();
  }
}

TEST_F(VideoCacheTest, DownloadsCancelledOrPastTheirLimitAndThoseOfAnEarlierProcessLeaveNoFile) {
  h.service.setFloodCapBytes(qint64(256) << 20);
  const auto download = [&](std::shared_ptr<platform::UrlTask>* task) {
    auto error = std::make_shared<std::optional<platform::UrlError>>();
    auto done = std::make_shared<std::atomic<bool>>(false);
    platform::UrlRequest request;
    request.url = QUrl(h.url(demo(51)));
    request.bodyKind = platform::BodyKind::Clip;
    auto t = platform::UrlSession::shared().downloadTask(
        request, [error, done](std::shared_ptr<platform::DownloadedFile> file, int,
                               const std::optional<platform::UrlError>& e) {
          EXPECT_FALSE(file);
          *error = e;
          *done = true;
        });
    if (task) *task = t;
    return std::make_pair(error, done);
  };
  // Cancelled while the body flows in.
  h.service.scriptNext(Operation::Video, Reply::endless());
  std::shared_ptr<platform::UrlTask> task;
  auto [cancelError, cancelled] = download(&task);
  ASSERT_TRUE(QTest::qWaitFor([] { return !leftoverDownloads().isEmpty(); }, 15000));
  task->cancel();
  ASSERT_TRUE(QTest::qWaitFor([&] { return cancelled->load(); }, 15000));
  ASSERT_TRUE(cancelError->has_value());
  EXPECT_EQ((*cancelError)->code, platform::UrlError::Cancelled);
  EXPECT_TRUE(leftoverDownloads().isEmpty());
  // Past the limit of a clip.
  h.service.scriptNext(Operation::Video, Reply::endless());
  auto [limitError, limited] = download(nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return limited->load(); }, 60000));
  ASSERT_TRUE(limitError->has_value());
  EXPECT_EQ((*limitError)->code, platform::UrlError::DataLengthExceedsMaximum);
  EXPECT_TRUE(leftoverDownloads().isEmpty());

  // A process killed mid-download leaves its file; the next one's session removes it, and
  // only what is older than itself and named as its downloads are.
  const QString caches = platform::Folders::caches();
  const QDateTime start = QDateTime::currentDateTimeUtc();
  const struct {
    const char* name;
    qint64 ageSeconds;  // negative: written after the start
    bool removed;
  } files[] = {
      {"Download-AbC123.tmp", 3600, true},
      {"Download-XyZ789.tmp", 1, true},
      {"Download-New456.tmp", -1, false},
      {"Download-notes.txt", 3600, false},
      {"keep.tmp", 3600, false},
  };
  for (const auto& f : files) {
    QFile file(caches + "/" + f.name);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("partial");
    file.flush();
    file.setFileTime(start.addSecs(-f.ageSeconds), QFileDevice::FileModificationTime);
  }
  EXPECT_EQ(platform::UrlSession::removeLeftoverDownloads(start), 2);
  for (const auto& f : files) EXPECT_EQ(QFile::exists(caches + "/" + f.name), !f.removed) << f.name;
}

// A download whose file cannot be written (no room to open it, no room from the first or
// from a later write, a close that reports the bytes lost) fails saying so, and its file is
// gone; the next download, with the disk well again, is whole.
TEST_F(VideoCacheTest, ADownloadWhoseFileCannotBeWrittenFailsAndLeavesNoFile) {
  using Step = WriteFaults::Step;
  const QByteArray clip(qint64(1) << 20, 'v');
  const auto download = [&] {
    struct Outcome {
      std::mutex mutex;
      std::shared_ptr<platform::DownloadedFile> file;
      std::optional<platform::UrlError> error;
      bool done = false;
    };
    auto out = std::make_shared<Outcome>();
    h.service.scriptNext(Operation::Video, Reply::raw(clip));
    platform::UrlRequest request;
    request.url = QUrl(h.url(demo(61)));
    request.bodyKind = platform::BodyKind::Clip;
    platform::UrlSession::shared().downloadTask(
        request, [out](std::shared_ptr<platform::DownloadedFile> file, int, const std::optional<platform::UrlError>& e) {
          std::lock_guard lock(out->mutex);
          out->file = file;
          out->error = e;
          out->done = true;
        });
    EXPECT_TRUE(QTest::qWaitFor([&] { std::lock_guard lock(out->mutex); return out->done; }, 15000));
    std::lock_guard lock(out->mutex);
    return std::make_pair(out->file, out->error);
  };
  const struct {
    const char* name;
    QList<WriteFaults::Fault> faults;
    qint64 failFromByte;  // every write fails once this much has been written; -1: none
  } cases[] = {
      {"no room to open", {{Step::Open, -1, ENOSPC}}, -1},
      {"no room from the first write", diskFull(), -1},
      {"no room half way", {}, clip.size() / 2},
      {"the close reports an error", {{Step::Close, -1, EIO}}, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::pair<std::shared_ptr<platform::DownloadedFile>, std::optional<platform::UrlError>> result;
    {
      WriteFaults faults(c.faults, 16 << 10);  // many writes to a body
      std::atomic<qint64> written = 0;
      if (c.failFromByte >= 0) {
        platform::DurableFile::setFaultHookForTesting([&](Step step, qint64& count) {
          if (step != Step::Write) return 0;
          if (written >= c.failFromByte) return ENOSPC;
          written += count;
          return 0;
        });
      }
      result = download();
      if (c.failFromByte >= 0) {
        EXPECT_GE(written.load(), c.failFromByte);  // the fault came after a part was written
      }
    }
    EXPECT_FALSE(result.first);
    ASSERT_TRUE(result.second);
    EXPECT_EQ(result.second->code, platform::UrlError::CannotWriteToFile);
    EXPECT_TRUE(leftoverDownloads().isEmpty()) << leftoverDownloads().join(' ').toStdString();
  }
  const auto [file, error] = download();
  ASSERT_TRUE(file) << error->localizedDescription.toStdString();
  QFile body(file->path());
  ASSERT_TRUE(body.open(QIODevice::ReadOnly));
  EXPECT_EQ(body.readAll(), clip);
}

}  // namespace
