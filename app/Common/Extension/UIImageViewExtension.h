#pragma once
// Catalogue pictures in list cells and on the template screen: the image view loads its
// picture through the image facility, with a faint placeholder while it comes, a crop to
// the output aspect and rounded corners, cached by the facility in memory and on disk.

#include <QPointF>
#include <QSizeF>
#include <QString>
#include <QWidget>

#include <optional>

#include "Common/Utils/SizeType.h"
#include "platform/media/WebImage.h"

namespace platform {
class ImageView;
}

// Covers an image view while its picture loads: white at 5 % over the view, rounded like
// the picture will be (the radius is drawn, nothing is clipped).
class DefaultPlaceholder : public QWidget {
  Q_OBJECT
 public:
  explicit DefaultPlaceholder(QWidget* parent = nullptr);
  qreal cornerRadius() const { return cornerRadius_; }
  void setCornerRadius(qreal radius);

 protected:
  void paintEvent(QPaintEvent* e) override;

 private:
  qreal cornerRadius_ = 0;
};

// Crops a picture to the aspect of a size type, centred, then resizes it to `size` points.
class CustomCroppingImageProcessor : public platform::ImageProcessor {
 public:
  CustomCroppingImageProcessor(SizeType sizeType, QSizeF size, QPointF anchor = {0.5, 0.5});
  QString identifier() const override { return identifier_; }
  QImage process(const QImage& image, const platform::ImageProcessingOptions& options) const override;

  SizeType sizeType() const { return sizeType_; }
  QSizeF size() const { return size_; }
  QPointF anchor() const { return anchor_; }

 private:
  SizeType sizeType_;
  QString identifier_;
  QSizeF size_;
  QPointF anchor_;
};

namespace UIImageView {

// The facility's options for a load: a 0.25 s fade, the screen's scale, the original kept
// on disk beside the processed picture; without a corner radius no processor at all, with
// one the crop to `sizeType` and `targetSize` (when given) and then the rounded corners.
platform::WebImageOptions loadImageOptions(SizeType sizeType, std::optional<qreal> cornerRadius,
                                           std::optional<QSizeF> targetSize, unsigned corners);

// Clears the view's picture and loads the one at `url` (none, or an address that is not
// absolute http(s): the placeholder stays).
void loadImage(platform::ImageView* view, const std::optional<QString>& url, SizeType sizeType = SizeType::size_1_1,
               bool placeholder = true, std::optional<qreal> cornerRadius = std::nullopt,
               std::optional<QSizeF> targetSize = std::nullopt, unsigned corners = platform::AllCorners);

}  // namespace UIImageView
