#pragma once
// A view showing one picture: drawn by content mode (stretched, fitted, filled or centred
// at its own size), over an optional background colour, with a corner radius that also
// clips the picture when the view clips to its bounds. A new picture can fade in over the
// old one, and a list of frames can play as an animation with a duration per loop and a
// repeat count (0: for ever). Both run on the display link, so on virtual time in tests.
// Pictures keep their device pixel ratio: a picture's size in points is its pixel size
// over that ratio.

#include <QColor>
#include <QImage>
#include <QList>
#include <QWidget>

#include <memory>

namespace platform {

class DisplayLink;

class ImageView : public QWidget {
  Q_OBJECT
 public:
  enum class ContentMode { ScaleToFill, ScaleAspectFit, ScaleAspectFill, Center };

  explicit ImageView(QWidget* parent = nullptr);
  explicit ImageView(const QImage& image, QWidget* parent = nullptr);
  ~ImageView() override;

  QImage image() const { return image_; }
  // Shows `image` at once; a fade under way ends.
  void setImage(const QImage& image);
  // Cross-fades from what is shown to `image` over `fadeMs` (at once when 0 or less).
  void setImage(const QImage& image, int fadeMs);
  bool isFading() const { return fadeMs_ > 0; }
  // How far the running fade has come, 0 to 1 (1 without a fade).
  qreal fadeProgress() const;

  ContentMode contentMode() const { return contentMode_; }
  void setContentMode(ContentMode mode);
  bool clipsToBounds() const { return clipsToBounds_; }
  void setClipsToBounds(bool clips);
  qreal cornerRadius() const { return cornerRadius_; }
  void setCornerRadius(qreal radius);
  QColor backgroundColor() const { return background_; }
  void setBackgroundColor(const QColor& color);

  // Frame animation. The duration is per loop, in seconds; 0 means 1/30 s a frame.
  void setAnimationImages(const QList<QImage>& frames);
  const QList<QImage>& animationImages() const { return frames_; }
  void setAnimationDuration(double seconds);
  double animationDuration() const { return animationSeconds_; }
  void setAnimationRepeatCount(int count);
  int animationRepeatCount() const { return repeatCount_; }
  void startAnimating();
  void stopAnimating();
  bool isAnimating() const { return animating_; }
  // The frame shown while animating (-1 when not animating).
  int currentFrameIndex() const { return animating_ ? frameIndex_ : -1; }

  // What is drawn now: the current frame while animating, else the picture.
  QImage displayedImage() const;

  // Where a picture of `imagePoints` is drawn in `bounds` under `mode`.
  static QRectF contentRect(const QSizeF& imagePoints, const QRectF& bounds, ContentMode mode);

  // The picture's size in points.
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* e) override;

 private:
  void onFrame(qint64 now);
  void updateLink();
  void endFade();
  void drawPicture(QPainter& p, const QImage& img, qreal opacity) const;
  // The picture itself drawn: a picture with more pixels than the screen shows of it is
  // scaled down once and kept, rather than resampled at every paint (a list cell of a
  // large cover is painted at every scroll step).
  void drawShownPicture(QPainter& p);

  QImage image_;
  QImage fadeFrom_;
  qint64 fadeStart_ = 0;
  int fadeMs_ = 0;
  ContentMode contentMode_ = ContentMode::ScaleToFill;
  bool clipsToBounds_ = false;
  qreal cornerRadius_ = 0;
  QColor background_ = Qt::transparent;

  QList<QImage> frames_;
  double animationSeconds_ = 0;
  int repeatCount_ = 0;
  bool animating_ = false;
  qint64 animationStart_ = 0;
  int frameIndex_ = 0;

  std::unique_ptr<DisplayLink> link_;

  // image_ scaled to the device pixels it last covered, and what it was made from.
  QImage scaled_;
  qint64 scaledFrom_ = 0;
};

// Draws `img` at `at` pixel for pixel (its own size in points). Under a smoothing painter with
// no more than a translation the result is the same as QPainter::drawImage, only faster.
void drawUnscaled(QPainter& p, const QPointF& at, const QImage& img);

// `img` shrunk to `pixels` (no larger than it either way) by averaging the source area under
// each pixel, premultiplied, its ratio kept. A 32-bit picture that is not premultiplied is read
// as it is, premultiplied row by row on the way; other formats go through Qt's smooth scaling.
QImage shrinkPicture(const QImage& img, const QSize& pixels);

}  // namespace platform
