#pragma once
// An image view that also plays animated pictures: a file holding several frames (a GIF,
// an animated PNG or WebP) is played by a movie once startAnimating() is called; a file of
// one frame shows as a still picture. The movie keeps its own frame timing.

#include <QMovie>
#include <QPointer>
#include <QString>

#include "platform/ui/ImageView.h"

namespace platform {

class AnimatedImageView : public ImageView {
  Q_OBJECT
 public:
  explicit AnimatedImageView(QWidget* parent = nullptr);
  ~AnimatedImageView() override;

  // The file at `path` holds more than one frame.
  static bool isAnimatedPicture(const QString& path);

  // Shows the picture of the local file `path`, faded in over `fadeMs`: its first frame
  // until startAnimating() when it has several. False (and nothing changes) when the file
  // is not a picture.
  bool loadFile(const QString& path, int fadeMs = 0);
  // Plays the loaded animated picture, or the view's frame list when there is none.
  void startAnimating();
  void stopAnimating();
  // An animated picture is loaded, and playing.
  bool hasMovie() const { return movie_ != nullptr; }
  bool isPlayingMovie() const;

 private:
  void clearMovie();
  QPointer<QMovie> movie_;
};

}  // namespace platform
