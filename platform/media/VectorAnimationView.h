#pragma once
// The view of a vector animation: owns its player and paints the player's current picture,
// fitted to the view by its content mode, over nothing (the view has no background). It
// takes no touches, which go to whatever lies beneath.

#include <QImage>
#include <QSize>
#include <QWidget>

#include <memory>

#include "platform/media/VectorAnimationPlayer.h"

namespace platform {

class VectorAnimationView : public QWidget {
  Q_OBJECT
 public:
  enum class ContentMode { AspectFit, AspectFill, ScaleToFill };

  // The bundle's animation `name`, stopped at its start.
  explicit VectorAnimationView(const QString& name, QWidget* parent = nullptr);
  explicit VectorAnimationView(std::unique_ptr<VectorAnimationPlayer> player, QWidget* parent = nullptr);
  ~VectorAnimationView() override;

  VectorAnimationPlayer* player() const { return player_.get(); }
  ContentMode contentMode() const { return contentMode_; }
  void setContentMode(ContentMode mode);
  // Where the animation's picture lands in the view's coordinates; empty without data.
  QRectF animationRect() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::unique_ptr<VectorAnimationPlayer> player_;
  ContentMode contentMode_ = ContentMode::AspectFit;
  // The last picture drawn, kept while neither the frame nor its size changes.
  QImage picture_;
  int pictureFrame_ = -1;
};

}  // namespace platform
