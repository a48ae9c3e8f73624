#pragma once
// A thumbnail of the history grid: the picture, rounded and filled, and, when the record is
// marked, an accent border with the "selected" tick in its corner. The cell remembers the
// record it shows, so a picture that arrives after the cell moved on is dropped.

#include <QImage>
#include <QString>

#include <optional>

#include "platform/ui/CollectionViewCell.h"

namespace platform {
class ImageView;
}

class HistoryPhotoCell : public platform::CollectionViewCell {
  Q_OBJECT
 public:
  explicit HistoryPhotoCell(QWidget* parent = nullptr);

  std::optional<QString> representedAssetIdentifier;

  bool isSelectedMode() const { return isSelectedMode_; }
  void setSelectedMode(bool selected);

  // Shows `picture` when the cell still shows the record named `imageName`; true when it did.
  bool setThumbnail(const QString& imageName, const QImage& picture);

  platform::ImageView* thumbnailImageView() const { return thumbnailImageView_; }
  platform::ImageView* selectedImageView() const { return selectedImageView_; }
  QWidget* borderView() const { return borderView_; }

  void prepareForReuse() override;

 protected:
  void resizeEvent(QResizeEvent* e) override;

 private:
  bool isSelectedMode_ = false;
  platform::ImageView* thumbnailImageView_;
  QWidget* borderView_;
  platform::ImageView* selectedImageView_;
};
