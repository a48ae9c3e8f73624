#pragma once
// A view showing a picture: drawn stretched over the whole view, or, with cap insets, as a
// stretchable picture whose corners keep their size (a bubble). It can also play a list of
// frames in a loop over a cycle's duration; the frame shown follows the scheduler's
// monotonic clock, and the view repaints only while it is shown and animating, so a
// hidden animation costs nothing.

#include <QImage>
#include <QList>
#include <QMarginsF>
#include <QWidget>

#include <memory>

namespace platform {

class Timer;

class ImageView : public QWidget {
  Q_OBJECT
 public:
  explicit ImageView(QWidget* parent = nullptr);
  ~ImageView() override;

  QImage image() const { return image_; }
  // Cap insets in points; empty insets stretch the whole picture.
  void setImage(const QImage& image, const QMarginsF& capInsets = {});
  QMarginsF capInsets() const { return capInsets_; }

  QList<QImage> animationImages() const { return frames_; }
  void setAnimationImages(const QList<QImage>& frames);
  // One cycle through all frames, in seconds.
  double animationDuration() const { return duration_; }
  void setAnimationDuration(double seconds) { duration_ = seconds; }
  // Plays the frames from the first, forever, until stopped.
  void startAnimating();
  void stopAnimating();
  bool isAnimating() const { return animating_; }
  // The frame shown now (0 when not animating).
  int currentFrameIndex() const;

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* e) override;
  void showEvent(QShowEvent* e) override;
  void hideEvent(QHideEvent* e) override;

 private:
  void updateTicking();

  QImage image_;
  QMarginsF capInsets_;
  QList<QImage> frames_;
  double duration_ = 0;
  bool animating_ = false;
  qint64 startMs_ = 0;
  std::shared_ptr<Timer> ticker_;
};

}  // namespace platform
