// The demonstration-video cache: stored videos at once, one download per address at a
// time whose answer reaches everyone who asked during it, failures that leave nothing
// behind; and the download task under it.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

#include "Common/Utils/VideoCache.h"
#include "Core/UtilsText.h"
#include "localservice/DemoContent.h"
#include "platform/foundation/Folders.h"
#include "support/ServiceHarness.h"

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
  void SetUp() override { ASSERT_TRUE(h.started); }
  int videoRequests() const { return int(h.service.requests(Operation::Video).size()); }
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

}  // namespace
