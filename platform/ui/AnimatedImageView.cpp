/*
 * Shows a picture file through the inherited image view and, when the file has several frames,
 * hands that view each new movie frame as an image. loadFile() decodes the first frame before it
 * drops the old movie, so a failed load leaves both picture and movie in place. startAnimating()
 * and stopAnimating() then act on whichever movie that left.
 */
#include "platform/ui/AnimatedImageView.h"

#include <QImageReader>
#include <QMovie>

namespace platform {

AnimatedImageView::AnimatedImageView(QWidget* parent) : ImageView(parent) {}

AnimatedImageView::~AnimatedImageView() = default;

bool AnimatedImageView::isAnimatedPicture(const QString& path) {
  QImageReader reader(path);
  return reader.canRead() && reader.supportsAnimation() && reader.imageCount() > 1;
}

bool AnimatedImageView::loadFile(const QString& path, int fadeMs) {
  QImageReader reader(path);
  reader.setAutoTransform(true);
  const bool animated = reader.supportsAnimation() && reader.imageCount() > 1;
  const QImage first = reader.read();
  if (first.isNull()) return false;
  clearMovie();
  if (animated) {
    movie_ = new QMovie(path, QByteArray(), this);
    movie_->setCacheMode(QMovie::CacheAll);
    connect(movie_, &QMovie::frameChanged, this, [this] {
      if (movie_) setImage(movie_->currentImage());
    });
  }
  setImage(first, fadeMs);
  return true;
}

void AnimatedImageView::startAnimating() {
  if (movie_)
    movie_->start();
  else
    ImageView::startAnimating();
}

void AnimatedImageView::stopAnimating() {
  if (movie_) movie_->stop();
  ImageView::stopAnimating();
}

bool AnimatedImageView::isPlayingMovie() const { return movie_ && movie_->state() == QMovie::Running; }

void AnimatedImageView::clearMovie() {
  if (!movie_) return;
  movie_->stop();
  // Deleting the movie nulls the QPointer, so hasMovie() turns false and startAnimating() goes
  // back to the frame list.
  delete movie_.data();
}

}  // namespace platform
