#include "Common/Utils/VideoCache.h"

#include <QDir>
#include <QFileInfo>
#include <QFile>

#include "Core/DebugLog.h"
#include "Core/UtilsText.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/Folders.h"
#include "platform/foundation/UrlSession.h"

namespace Dispatch = platform::Dispatch;

VideoCache& VideoCache::shared() {
  static VideoCache* cache = new VideoCache;
  return *cache;
}

namespace {
QString videoFolder() { return platform::Folders::caches() + QStringLiteral("/VideoCache"); }
}  // namespace

QString VideoCache::cacheDirectory() const {
  const QString dir = videoFolder();
  QDir().mkpath(dir);
  return dir;
}

QString VideoCache::localPath(const QUrl& url) const {
  // Only named here: the folder is made where a video is written into it. A list's every
  // card asks for its path, twice, each time the list is set up.
  return videoFolder() + QLatin1Char('/') + sha256Hex(url.toString(QUrl::FullyEncoded)) + QStringLiteral(".mp4");
}

void VideoCache::trim(const QString& keep) {
  Dispatch::global([folder = cacheDirectory(), keep, limit = maxTotalBytes_] {
    QFileInfoList videos = QDir(folder).entryInfoList({QStringLiteral("*.mp4")}, QDir::Files, QDir::Time);
    // Newest first: the total is counted from the newest, and what no longer fits goes.
    qint64 total = 0;
    for (const QFileInfo& video : std::as_const(videos)) {
      if (video.absoluteFilePath() == keep) total += video.size();
    }
    for (const QFileInfo& video : std::as_const(videos)) {
      if (video.absoluteFilePath() == keep) continue;
      total += video.size();
      if (total > limit) QFile::remove(video.absoluteFilePath());
    }
  });
}

void VideoCache::loadVideo(const QUrl& url, const QObject* context, Completion completion) {
  if (!trimmedOnce_) {
    trimmedOnce_ = true;
    trim(QString());
  }
  const QString local = localPath(url);
  const QUrl localUrl = QUrl::fromLocalFile(local);
  if (QFile::exists(local)) {
    debugPrint(QStringLiteral("使用本地缓存的视频：") + localUrl.toString());
    completion(localUrl);
    return;
  }
  if (downloadingVideos_.contains(url)) {
    debugPrint(QStringLiteral("该视频正在下载中，跳过下载：") + url.toString());
    // Nobody asks twice: a card that got no answer would show its still picture for good.
    waiters_[url].push_back({platform::BoundContext(context), std::move(completion)});
    return;
  }
  downloadingVideos_.insert(url);

  const platform::BoundContext cache(this);
  const platform::BoundContext asker(context);
  platform::UrlRequest request;
  request.url = url;
  request.bodyKind = platform::BodyKind::Clip;
  platform::UrlSession::shared().downloadTask(
      request, [cache, this, asker, url, local, localUrl, completion](std::shared_ptr<platform::DownloadedFile> file,
                                                                      int status,
                                                                      const std::optional<platform::UrlError>& error) {
        // The end of a download is handled on the main queue, where the set lives; the file
        // stays until the handle is released there.
        Dispatch::main([cache, this, asker, url, local, localUrl, completion, file, status, error] {
          std::optional<QUrl> stored;
          if (!file) {
            debugPrint(QStringLiteral("下载视频失败: ") + (error ? error->localizedDescription : QString()));
          } else if (status < 200 || status >= 300 || file->size() == 0) {
            debugPrint(QStringLiteral("下载视频失败: ") + QStringLiteral("HTTP %1, %2 bytes").arg(status).arg(file->size()));
          } else {
            QString why;
            cacheDirectory();
            if (file->moveTo(local, &why) || QFile::exists(local)) {
              debugPrint(QStringLiteral("下载并缓存视频：") + localUrl.toString());
              stored = localUrl;
              Dispatch::mainOrNow(cache, [this, local] { trim(local); });
            } else {
              debugPrint(QStringLiteral("缓存视频时出错: ") + why);
            }
          }
          // On the main queue already: the set and the waiters are read here, unless the cache
          // has gone.
          std::vector<Waiter> waiters;
          if (!cache.isGone()) {
            downloadingVideos_.remove(url);
            waiters = waiters_.take(url);
          }
          if (!asker.isGone()) completion(stored);
          for (const Waiter& waiter : waiters)
            if (!waiter.asker.isGone()) waiter.completion(stored);
        });
      });
}
