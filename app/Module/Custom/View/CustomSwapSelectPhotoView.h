#pragma once
// One photo slot of the face-swap, baby-face and age screens: a rounded tile that shows a
// plus and "jpg/png" with its hint in a green band while empty, and the chosen photo with
// a tick in place of the hint once one is set. A tap is the owner's business (attach it
// with UIView::ztDIY_view_addWithAction); the slot only shows what it is given.

#include <QImage>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class RoundedView;
namespace platform {
class ImageView;
class ViewController;
}

class CustomSwapSelectPhotoView : public QWidget {
  Q_OBJECT
 public:
  // Height of the band along the bottom that holds the hint or the tick.
  static constexpr int kBandHeight = 50;
  static constexpr qreal kCornerRadius = 21;
  static constexpr qreal kPhotoCornerRadius = 16;

  explicit CustomSwapSelectPhotoView(const QString& title, QWidget* parent = nullptr);

  const QString& title() const { return title_; }
  // The chosen photo; none while the slot is empty.
  const std::optional<QImage>& image() const { return image_; }
  bool hasImage() const { return image_.has_value(); }
  // Shows the photo (or the empty slot again for none or a null picture).
  void setImage(const std::optional<QImage>& image);

  // A tap on the slot runs `onTap` (the screen's event), then picks a photo for `vc` through
  // the photo-access pattern; the picked photo becomes the slot's image and `onPicked` runs.
  // Taps and picks are dropped once `vc` is gone. A later call replaces the earlier one.
  void setTapToPick(platform::ViewController* vc, std::function<void()> onTap, std::function<void()> onPicked);

  // The parts, for the screens' tests and layout checks.
  platform::ImageView* faceImageView() const { return faceImageView_; }
  platform::ImageView* addImageView() const { return addImageView_; }
  QLabel* pngLabel() const { return pngLabel_; }
  QLabel* tipLabel() const { return tipLabel_; }
  RoundedView* bottomBgView() const { return bottomBgView_; }
  platform::ImageView* doneImageView() const { return doneImageView_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void layoutParts();

  const QString title_;
  std::optional<QImage> image_;
  // Children in drawing order, later ones on top.
  platform::ImageView* addImageView_;
  QLabel* pngLabel_;
  platform::ImageView* faceImageView_;
  RoundedView* bottomBgView_;
  QLabel* tipLabel_;
  platform::ImageView* doneImageView_;
};
