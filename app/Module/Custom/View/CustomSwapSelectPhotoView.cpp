/*
 * Draws a photo tile whose look follows one optional image. setImage normalises the input, then
 * switches the photo, the tick and the hint; the plus and the format label are left alone, since
 * the photo lies over them. layoutParts computes the position of each part from the tile's size,
 * at construction and again on resize. setTapToPick joins a tap to the photo picker and feeds the
 * result back through setImage.
 */
#include "Module/Custom/View/CustomSwapSelectPhotoView.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

#include "Common/Extension/RoundedView.h"
#include "Common/Extension/UIViewExtension.h"
#include "Common/View/Theme.h"
#include "Core/Localized.h"
#include "Module/SelectPhoto/UIViewController+SelectPhoto.h"
#include "platform/foundation/Bound.h"
#include "platform/ui/ImageAssets.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ViewController.h"

namespace {

platform::ImageView* makeAsset(const QString& name, QWidget* parent) {
  auto* view = new platform::ImageView(platform::imageNamed(name), parent);
  view->setContentMode(platform::ImageView::ContentMode::Center);
  // Lets a press on the picture reach the slot itself, which is where the tap action is attached.
  view->setAttribute(Qt::WA_TransparentForMouseEvents);
  return view;
}

}  // namespace

// Members are initialised in the order the header declares them, whatever the order of this list,
// so moving a declaration there changes which part draws on top.
CustomSwapSelectPhotoView::CustomSwapSelectPhotoView(const QString& title, QWidget* parent)
    : QWidget(parent),
      title_(title),
      addImageView_(makeAsset(QStringLiteral("addIcon"), this)),
      pngLabel_(Theme::makeLabel(localized(QStringLiteral("jpg_png")), Theme::font(Theme::kRegular, 16), this,
                                 Theme::textColor(0.25))),
      faceImageView_(new platform::ImageView(this)),
      // The band's own colour at 0.3 under the band's opacity of 0.5.
      bottomBgView_(new RoundedView(Theme::slotBandColor(), kCornerRadius, this)),
      tipLabel_(Theme::makeLabel(title, Theme::font(Theme::kMedium, 20), this, Theme::textColor(0.7))),
      doneImageView_(makeAsset(QStringLiteral("selected"), this)) {
  setAttribute(Qt::WA_StyledBackground, false);
  faceImageView_->setContentMode(platform::ImageView::ContentMode::ScaleAspectFill);
  faceImageView_->setCornerRadius(kPhotoCornerRadius);
  // Aspect fill makes a photo that isn't square overflow the view, so the excess has to be cut
  // off.
  faceImageView_->setClipsToBounds(true);
  faceImageView_->setAttribute(Qt::WA_TransparentForMouseEvents);
  // The slot clips to its rounded frame: the band rounds the two corners it shares with it.
  bottomBgView_->setCornerRadius(kCornerRadius, RoundedView::BottomLeft | RoundedView::BottomRight);
  bottomBgView_->setAttribute(Qt::WA_TransparentForMouseEvents);
  for (QLabel* label : {pngLabel_, tipLabel_}) {
    label->setAlignment(Qt::AlignCenter);
    // The title comes from the caller; plain text shows it literally even if it looks like markup.
    label->setTextFormat(Qt::PlainText);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
  }
  // Later children draw on top: the order of creation above is the drawing order.
  doneImageView_->hide();
  layoutParts();
}

void CustomSwapSelectPhotoView::setImage(const std::optional<QImage>& image) {
  // A null picture counts as no picture, so hasImage() is true only when there is something to
  // draw.
  image_ = (image && !image->isNull()) ? image : std::nullopt;
  faceImageView_->setImage(image_.value_or(QImage()));
  doneImageView_->setVisible(image_.has_value());
  tipLabel_->setVisible(!image_.has_value());
}

void CustomSwapSelectPhotoView::setTapToPick(platform::ViewController* vc, std::function<void()> onTap,
                                             std::function<void()> onPicked) {
  constexpr unsigned kTouchUpInside = 64;
  UIView::ztDIY_view_addWithAction(
      this,
      platform::bound(vc, [this, vc, onTap = std::move(onTap), onPicked = std::move(onPicked)] {
        if (onTap) onTap();
        // The picker answers later, when the tile itself may be gone, hence the second binding.
        // `onPicked` is copied rather than moved, because the slot can be tapped again.
        pickPhoto(vc, platform::bound(this, [this, onPicked](const QImage& photo) {
          setImage(photo);
          // Runs after setImage, so the callback can already read the new image from the slot.
          if (onPicked) onPicked();
        }));
      }),
      kTouchUpInside);
}

void CustomSwapSelectPhotoView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath path;
  path.addRoundedRect(QRectF(rect()), kCornerRadius, kCornerRadius);
  p.fillPath(path, Theme::slotBackground());
}

void CustomSwapSelectPhotoView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  layoutParts();
}

void CustomSwapSelectPhotoView::layoutParts() {
  const int w = width();
  const int h = height();
  // The plus sits 25 above the centre, "jpg/png" 15 below it.
  const QSize addSize = addImageView_->sizeHint();
  // This is the middle of the area above the band, and also the centre of the photo's square: in a
  // tile 200 high, 200 / 2 - 25 = 75, and the photo spans 15 to 135.
  const QPoint addCentre(w / 2, h / 2 - 25);
  addImageView_->setGeometry(QRect(QPoint(addCentre.x() - addSize.width() / 2, addCentre.y() - addSize.height() / 2),
                                   addSize));
  const QSize pngSize = pngLabel_->sizeHint();
  // QRect::bottom() is the last row inside the rectangle, so 1 is added to reach the edge before
  // the gap of 15.
  pngLabel_->setGeometry(addCentre.x() - pngSize.width() / 2, addImageView_->geometry().bottom() + 1 + 15,
                         pngSize.width(), pngSize.height());

  const QRect band(0, h - kBandHeight, w, kBandHeight);
  bottomBgView_->setGeometry(band);
  // The hint keeps at least 20 from either side, centred on the band.
  const int tipWidth = std::min(tipLabel_->sizeHint().width(), std::max(0, w - 40));
  // QRect::center() rounds down: for a band 160 wide it gives 79, and the added 1 makes it the
  // true middle, 80.
  tipLabel_->setGeometry(band.center().x() - tipWidth / 2 + 1, band.top(), tipWidth, band.height());
  const QSize doneSize = doneImageView_->sizeHint();
  doneImageView_->setGeometry(QRect(QPoint(band.center().x() + 1 - doneSize.width() / 2,
                                           band.center().y() + 1 - doneSize.height() / 2),
                                    doneSize));
  // The photo: a square from 15 under the top to 15 above the band, centred.
  const int side = std::max(0, band.top() - 15 - 15);
  faceImageView_->setGeometry((w - side) / 2, 15, side, side);
}
