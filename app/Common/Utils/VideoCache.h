#pragma once
// The tool cards' demonstration videos, downloaded once into "VideoCache" of the caches
// folder (named by the SHA-256 of the address, then ".mp4") and handed out as local files
// from then on. A video is stored only after a 2xx reply with a body; nothing is ever
// deleted by the cache.

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>
#include <vector>

#include "platform/foundation/BoundContext.h"

class VideoCache : public QObject {
  Q_OBJECT
 public:
  using Completion = std::function<void(const std::optional<QUrl>& localUrl)>;

  static VideoCache& shared();
  VideoCache() = default;

  // The folder, created when missing (a failure is ignored).
  QString cacheDirectory() const;
  // Where the video of `url` is kept.
  QString localPath(const QUrl& url) const;

  // The local file of `url`. A stored video is handed out at once, before this returns.
  // Otherwise the video is downloaded and `completion` runs on the main queue with the stored
  // file, or with none when the download failed, unless `context` is gone by then. A video
  // already downloading is not asked for again: the request waits for that download and gets
  // the same answer as the one that started it. Main thread.
  void loadVideo(const QUrl& url, const QObject* context, Completion completion);

  const QSet<QUrl>& downloadingVideos() const { return downloadingVideos_; }

 private:
  // A request that came while its video was already downloading.
  struct Waiter {
    platform::BoundContext asker;
    Completion completion;
  };

  QSet<QUrl> downloadingVideos_;  // main thread only
  QHash<QUrl, std::vector<Waiter>> waiters_;  // main thread only
};
