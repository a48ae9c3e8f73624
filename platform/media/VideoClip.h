#pragma once
// The clip files behind the video players, and their posters: each clip's first picture,
// which a view shows from its first paint until the clip's own pictures come.
//
// A clip is a file, or a resource (":/videos/custom.mp4"), which plays from a copy in the
// caches folder. A resource clip's poster is built in beside it (":/videos/custom.poster.jpg",
// drawn from the clip by the build); a file's is taken from it the first time it is asked
// for, off the main thread, and kept next to it ("<name>.poster.jpg"), to be read from
// there afterwards.

#include <QImage>
#include <QString>

#include <functional>
#include <future>

#include "platform/foundation/BoundContext.h"

namespace platform {

class SerialQueue;

namespace VideoClip {

// The queue the pipelines are made, driven and torn down on, and posters are taken on.
SerialQueue& queue();

// The file a pipeline opens for `source`: a file as it is; a resource clip's copy in the
// caches folder, named by its content so a changed clip never plays an older copy, written
// once. Empty, with `error`, when there is none. Not on the main thread.
QString playableFile(const QString& source, QString* error);

// Where the poster of `source` is kept.
QString posterPath(const QString& source);

struct Poster {
  // The picture (null when the clip has none); invalid when there is no clip.
  std::shared_future<QImage> picture;
  // Whether it is read from where it is kept, rather than taken from the clip (which decodes).
  bool kept = false;
};

// The poster of `source`: `ready` runs on the main thread with it (null when the clip has
// none) unless `context` has gone by then; the future holds the same picture, for a view
// that cannot wait for the main thread to come round. A poster read ahead (below) is taken
// over as it stands; should it not read, the one taken from the clip comes through `ready`
// only. Main thread.
Poster loadPoster(const QString& source, BoundContext context, std::function<void(const QImage&)> ready);

// Starts reading the kept poster of `source` off the main thread now, for the next
// loadPoster of it: a launch's first screen then has its poster in by its first paint,
// instead of asking for it halfway through being put together. Nothing is taken from a
// clip here. Main thread.
void readPosterAhead(const QString& source);
// Whether a poster of `source` is being read ahead (or has been) for a loadPoster still to
// come.
bool isPosterReadAhead(const QString& source);

}  // namespace VideoClip
}  // namespace platform
