#pragma once
// The tool cards' demonstration videos, downloaded once into "VideoCache" of the caches
// folder (named by the SHA-256 of the address, then ".mp4") and handed out as local files
// from then on. A video is stored only after a 2xx reply with a body. The stored videos
// hold at most a fixed total: past it the oldest stored go first.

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

  // What the stored videos may hold together: some dozens of clips of a few MB, and always
  // several of the largest a download takes.
  static constexpr qint64 kMaxTotalBytes = qint64(256) << 20;

  static VideoCache& shared();
  explicit VideoCache(qint64 maxTotalBytes = kMaxTotalBytes) : maxTotalBytes_(maxTotalBytes) {}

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
  // Deletes the oldest stored videos, never `keep`, until the rest hold no more than the
  // total, on the global queue.
  void trim(const QString& keep);

  // A request that came while its video was already downloading.
  struct Waiter {
    platform::BoundContext asker;
    Completion completion;
  };

  QSet<QUrl> downloadingVideos_;  // main thread only
  QHash<QUrl, std::vector<Waiter>> waiters_;  // main thread only
  const qint64 maxTotalBytes_;
  bool trimmedOnce_ = false;  // main thread only: what an earlier run left has been trimmed
};
