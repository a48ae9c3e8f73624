/*
 * Paints and lays out the cells of a photo grid by hand. A photo cell stacks two views of its own
 * size: the picture below, which keeps a copy already cut to the current pixel size, and the frame
 * above, which is only shown or hidden. A new picture or a changed size makes the next paint
 * rebuild that copy. The decorative views let mouse events through, so a click reaches the cell
 * beneath them.
 */
#include "Module/SelectPhoto/View/ImagePickerCell.h"

#include <QHash>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include "Common/View/Theme.h"
#include "platform/ui/ImageAssets.h"

namespace {

constexpr qreal kCornerRadius = 12;
constexpr qreal kBorderWidth = 3;
constexpr int kMarkInset = 9;  // the mark's bottom and right edges inside the cell's corner

// The two marks are drawn from their SVGs once; every cell of a grid shows the same ones.
const QPixmap& mark(const QString& asset) {
  // The returned reference points into this hash, and a later insert may move its entries, so use
  // it at once or copy the pixmap.
  static QHash<QString, QPixmap> drawn;
  auto it = drawn.find(asset);
  if (it == drawn.end()) it = drawn.insert(asset, QPixmap::fromImage(platform::imageNamed(asset)));
  return *it;
}

QLabel* imageLabel(const QString& asset, QWidget* parent) {
  auto* label = new QLabel(parent);
  const QPixmap& image = mark(asset);
  label->setPixmap(image);
  // The logical size keeps a high-density pixmap from making the label too large.
  label->resize(image.deviceIndependentSize().toSize());
  label->setAttribute(Qt::WA_TransparentForMouseEvents);
  return label;
}

// A black rounded square with the camera in its middle.
class CameraBackground : public QWidget {
 public:
  explicit CameraBackground(QWidget* parent) : QWidget(parent), camera_(imageLabel(QStringLiteral("camera"), this)) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Theme::background());
    p.drawRoundedRect(QRectF(rect()), kCornerRadius, kCornerRadius);
  }
  void resizeEvent(QResizeEvent*) override {
    camera_->move((width() - camera_->width()) / 2, (height() - camera_->height()) / 2);
  }

 private:
  QLabel* camera_;
};

}  // namespace

ThumbnailImageView::ThumbnailImageView(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void ThumbnailImageView::setImage(const QImage& image) {
  image_ = image;
  // Dropping the cut copy forces a new one; the size test in paintEvent alone would keep the old
  // picture when the view's size is unchanged.
  shown_ = QImage();
  update();
}

void ThumbnailImageView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath clip;
  clip.addRoundedRect(QRectF(rect()), kCornerRadius, kCornerRadius);
  p.fillPath(clip, Theme::textColor(0.05));
  if (image_.isNull()) return;
  // Aspect fill: the picture covers the view, centred, its overflow cut off. It is scaled
  // once per size, not at every paint: a scrolling grid repaints its cells every frame.
  const qreal dpr = devicePixelRatioF();
  const QSize pixels = (QSizeF(size()) * dpr).toSize();
  if (shown_.isNull() || shown_.size() != pixels) {
    // For a 100 x 100 view at ratio 2, pixels is 200 x 200; an 800 x 400 picture scales to 400 x
    // 200, and the copy starts at x = 100, y = 0.
    const QImage covered = image_.scaled(pixels, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    shown_ = covered.copy((covered.width() - pixels.width()) / 2, (covered.height() - pixels.height()) / 2,
                          pixels.width(), pixels.height());
    // Without the ratio, the copy would be drawn at its pixel count in logical units, twice too
    // large at ratio 2.
    shown_.setDevicePixelRatio(dpr);
  }
  p.setClipPath(clip);
  p.drawImage(QPointF(0, 0), shown_);
}

SelectionBorderView::SelectionBorderView(QWidget* parent)
    : QWidget(parent), selectedImageView_(imageLabel(QStringLiteral("selected"), this)) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void SelectionBorderView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(Theme::themeGreen(), kBorderWidth));
  p.setBrush(Qt::NoBrush);
  // A pen is centred on its path, so insetting by 1.5 keeps the whole 3-wide stroke inside the
  // view. The path's radius of 10.5 gives an outer radius of 12, matching the picture's corners.
  const qreal half = kBorderWidth / 2;
  p.drawRoundedRect(QRectF(rect()).adjusted(half, half, -half, -half), kCornerRadius - half, kCornerRadius - half);
}

void SelectionBorderView::resizeEvent(QResizeEvent*) {
  selectedImageView_->move(width() - kMarkInset - selectedImageView_->width(),
                           height() - kMarkInset - selectedImageView_->height());
}

// The border is created after the thumbnail, so as the later sibling it stacks on top.
ImagePickerCell::ImagePickerCell(QWidget* parent)
    : CollectionViewCell(parent),
      thumbnailImageView_(new ThumbnailImageView(contentView())),
      borderView_(new SelectionBorderView(contentView())) {
  borderView_->hide();
}

void ImagePickerCell::setSelectedMode(bool selected) {
  isSelectedMode_ = selected;
  borderView_->setVisible(selected);
}

void ImagePickerCell::prepareForReuse() {
  CollectionViewCell::prepareForReuse();
  // A null image brings back the placeholder; the selection frame and representedAssetIdentifier
  // are not reset here, so set both when filling the cell again.
  thumbnailImageView_->setImage(QImage());
}

void ImagePickerCell::resizeEvent(QResizeEvent*) {
  thumbnailImageView_->setGeometry(rect());
  borderView_->setGeometry(rect());
}

ImageTakePhotoCell::ImageTakePhotoCell(QWidget* parent)
    : CollectionViewCell(parent), bgView_(new CameraBackground(contentView())) {}

void ImageTakePhotoCell::resizeEvent(QResizeEvent*) { bgView_->setGeometry(rect()); }
