/*
 * Loads web pictures into image views, with a rounded cover while they come. loadImage empties the
 * view, makes the cover and passes both to the shared WebImageManager with the options from
 * loadImageOptions. Given a corner radius and a target size, those options run
 * CustomCroppingImageProcessor before the rounding; it crops through UIImage::cropped and then
 * resizes.
 */
#include "Common/Extension/UIImageViewExtension.h"

#include <QPainter>
#include <QPainterPath>

#include "Common/Extension/UIImageExtension.h"
#include "Common/Utils/UtilsImageLoader.h"
#include "Common/View/Theme.h"
#include "Core/DebugLog.h"
#include "Core/UtilsStore.h"
#include "platform/ui/ImageView.h"

DefaultPlaceholder::DefaultPlaceholder(QWidget* parent) : QWidget(parent) {
  // The cover lies over the view, so without this it would take the mouse events meant for what is
  // under it.
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void DefaultPlaceholder::setCornerRadius(qreal radius) {
  cornerRadius_ = radius;
  update();
}

void DefaultPlaceholder::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath path;
  path.addRoundedRect(QRectF(rect()), cornerRadius_, cornerRadius_);
  p.fillPath(path, Theme::placeholder());
}

// The identifier is built from the parameters, not the members: size_ and anchor_ are declared
// after identifier_ and are not yet set when it is initialised.
CustomCroppingImageProcessor::CustomCroppingImageProcessor(SizeType sizeType, QSizeF size, QPointF anchor)
    : sizeType_(sizeType),
      identifier_(QStringLiteral("com.pellora.WebImage.CroppingImageProcessor(") + platform::sizeDescription(size) +
                  QLatin1Char('_') + platform::pointDescription(anchor) + QLatin1Char('_') + name(sizeType)),
      size_(size),
      anchor_(anchor) {}

QImage CustomCroppingImageProcessor::process(const QImage& image, const platform::ImageProcessingOptions& options) const {
  debugPrint(QStringLiteral("image"));
  if (image.isNull()) return {};
  QImage scaled = image;
  // Set on a copy, so the caller's image keeps its ratio. The crop carries this ratio along, and a
  // scale factor of zero or less counts as 1.
  scaled.setDevicePixelRatio(options.scaleFactor > 0 ? options.scaleFactor : 1);
  const QImage crop = UIImage::cropped(scaled, sizeType_);
  if (crop.isNull()) return {};
  return platform::ResizingImageProcessor::resize(crop, size_, scaled.devicePixelRatio());
}

namespace UIImageView {

platform::WebImageOptions loadImageOptions(SizeType sizeType, std::optional<qreal> cornerRadius,
                                           std::optional<QSizeF> targetSize, unsigned corners) {
  platform::WebImageOptions options;
  options.fadeMs = 250;
  options.scaleFactor = UtilsStore::screenScale();
  options.cacheOriginalImage = true;
  if (cornerRadius) {
    auto round = std::make_shared<platform::RoundCornerImageProcessor>(*cornerRadius, targetSize, corners);
    // Cropping comes first: corners rounded before it could be cut away with the edges.
    options.processor =
        targetSize ? platform::chainProcessors(std::make_shared<CustomCroppingImageProcessor>(sizeType, *targetSize),
                                               std::move(round))
                   : platform::ImageProcessorPtr(std::move(round));
  }
  return options;
}

void loadImage(platform::ImageView* view, const std::optional<QString>& url, SizeType sizeType, bool placeholder,
               std::optional<qreal> cornerRadius, std::optional<QSizeF> targetSize, unsigned corners) {
  if (!view) return;
  // Cleared at once, so a reused view does not show its former picture during the new load.
  view->setImage(QImage());
  DefaultPlaceholder* cover = placeholder ? new DefaultPlaceholder : nullptr;
  if (cover && cornerRadius) cover->setCornerRadius(*cornerRadius);
  // A missing or unusable address becomes an empty QUrl, and setImage is still called with it so
  // that the cover gets handed over.
  const std::optional<QUrl> resource = url ? UtilsImageLoader::webUrl(*url) : std::nullopt;
  platform::WebImageManager::shared().setImage(view, resource.value_or(QUrl()), cover,
                                               loadImageOptions(sizeType, cornerRadius, targetSize, corners));
}

}  // namespace UIImageView
