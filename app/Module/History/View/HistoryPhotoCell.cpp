/*
 * Stacks a rounded thumbnail under a border widget that also holds the tick, so one visibility
 * switch shows or hides both marks. Before a picture is delivered, representedAssetIdentifier must
 * name the record; setThumbnail checks against it, and prepareForReuse clears it, so a late
 * picture for an earlier record is refused.
 */
#include "Module/History/View/HistoryPhotoCell.h"

#include <QPainter>

#include "Core/UtilsStore.h"
#include "platform/ui/ImageAssets.h"
#include "platform/ui/ImageView.h"

namespace {

constexpr qreal kCornerRadius = 12;
constexpr qreal kBorderWidth = 3;

// The accent rim of a marked thumbnail.
class BorderView : public QWidget {
 public:
  explicit BorderView(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_TransparentForMouseEvents); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(UtilsStore::accentColor(), kBorderWidth));
    p.setBrush(Qt::NoBrush);
    // A stroke is centred on its path, so the path moves in by half of 3, that is 1.5. With radius
    // 10.5 the rim's outer edge has radius 12, like the thumbnail.
    const qreal half = kBorderWidth / 2;
    p.drawRoundedRect(QRectF(rect()).adjusted(half, half, -half, -half), kCornerRadius - half, kCornerRadius - half);
  }
};

}  // namespace

HistoryPhotoCell::HistoryPhotoCell(QWidget* parent)
    : platform::CollectionViewCell(parent),
      thumbnailImageView_(new platform::ImageView(contentView())),
      borderView_(new BorderView(contentView())),
      selectedImageView_(new platform::ImageView(platform::imageNamed(QStringLiteral("selected")), borderView_)) {
  thumbnailImageView_->setContentMode(platform::ImageView::ContentMode::ScaleAspectFill);
  thumbnailImageView_->setClipsToBounds(true);
  thumbnailImageView_->setCornerRadius(kCornerRadius);
  thumbnailImageView_->setAttribute(Qt::WA_TransparentForMouseEvents);
  selectedImageView_->setAttribute(Qt::WA_TransparentForMouseEvents);
  borderView_->hide();
}

void HistoryPhotoCell::setSelectedMode(bool selected) {
  isSelectedMode_ = selected;
  borderView_->setVisible(selected);
}

bool HistoryPhotoCell::setThumbnail(const QString& imageName, const QImage& picture) {
  if (!representedAssetIdentifier || *representedAssetIdentifier != imageName) return false;
  thumbnailImageView_->setImage(picture);
  return true;
}

// The mark isn't reset here, so setSelectedMode has to be called for each record the cell takes
// on.
void HistoryPhotoCell::prepareForReuse() {
  thumbnailImageView_->setImage(QImage());
  representedAssetIdentifier.reset();
}

void HistoryPhotoCell::resizeEvent(QResizeEvent*) {
  thumbnailImageView_->setGeometry(rect());
  borderView_->setGeometry(rect());
  const QSize tick = selectedImageView_->sizeHint();
  // Keeps the tick 9 from the right and bottom edges: 20 wide in a cell of 100, it starts at 71.
  selectedImageView_->setGeometry(width() - 9 - tick.width(), height() - 9 - tick.height(), tick.width(),
                                  tick.height());
}
