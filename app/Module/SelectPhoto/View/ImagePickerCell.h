#pragma once
// The cells of the photo picker's grid: a photo's thumbnail with the selection frame, and
// the camera cell in front of the photos.

#include <QImage>
#include <QString>
#include <QWidget>

#include <optional>

#include "platform/ui/CollectionViewCell.h"

class QLabel;

// A picture drawn to cover its view (aspect fill), clipped to rounded corners, over a faint
// placeholder while it has none.
class ThumbnailImageView : public QWidget {
 public:
  explicit ThumbnailImageView(QWidget* parent = nullptr);
  QImage image() const { return image_; }
  void setImage(const QImage& image);

 protected:
  void paintEvent(QPaintEvent* e) override;

 private:
  QImage image_;
  QImage shown_;  // image_ cut and scaled to the view's pixels
};

// The selection frame: a rounded border in the theme's green, with the "selected" mark in
// its bottom-right corner.
class SelectionBorderView : public QWidget {
 public:
  explicit SelectionBorderView(QWidget* parent = nullptr);
  QLabel* selectedImageView() const { return selectedImageView_; }

 protected:
  void paintEvent(QPaintEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  QLabel* selectedImageView_;
};

class ImagePickerCell : public platform::CollectionViewCell {
  Q_OBJECT
 public:
  explicit ImagePickerCell(QWidget* parent = nullptr);

  // The photo the cell shows; a thumbnail that arrives for another photo is not taken.
  std::optional<QString> representedAssetIdentifier;
  bool isSelectedMode() const { return isSelectedMode_; }
  void setSelectedMode(bool selected);

  ThumbnailImageView* thumbnailImageView() const { return thumbnailImageView_; }
  QLabel* selectedImageView() const { return borderView_->selectedImageView(); }
  SelectionBorderView* borderView() const { return borderView_; }

  void prepareForReuse() override;

 protected:
  void resizeEvent(QResizeEvent* e) override;

 private:
  bool isSelectedMode_ = false;
  ThumbnailImageView* thumbnailImageView_;
  SelectionBorderView* borderView_;
};

class ImageTakePhotoCell : public platform::CollectionViewCell {
  Q_OBJECT
 public:
  explicit ImageTakePhotoCell(QWidget* parent = nullptr);
  QWidget* bgView() const { return bgView_; }

 protected:
  void resizeEvent(QResizeEvent* e) override;

 private:
  QWidget* bgView_;
};
