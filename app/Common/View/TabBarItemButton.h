#pragma once
// One item of the main screen's tab bar: a 32-point icon above a small caption drawn in a
// gradient. Selected, the icon is the selected picture and the caption takes the theme's
// gradient; otherwise the normal picture and a plain half-white caption.

#include <QAbstractButton>
#include <QImage>
#include <QString>

#include <optional>

#include "Common/View/GradientLabel.h"

namespace platform {
class ImageView;
}

class TabBarItemButton : public QAbstractButton {
  Q_OBJECT
 public:
  explicit TabBarItemButton(QWidget* parent = nullptr);

  QImage image() const { return image_; }
  void setImage(const QImage& image);
  QImage selectedImage() const { return selectedImage_; }
  void setSelectedImage(const QImage& image);
  std::optional<QString> text() const { return text_; }
  // Also the caption's text.
  void setText(const std::optional<QString>& text);

  bool isSelected() const { return selected_; }
  // Restyles the caption and the icon.
  void setSelected(bool selected);

  int tag() const { return tag_; }
  void setTag(int tag) { tag_ = tag; }

  platform::ImageView* imageView() const { return imageView_; }
  GradientLabel* titleLabel() const { return titleLabel_; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent*) override {}
  void resizeEvent(QResizeEvent* e) override;

 private:
  void layoutContent();

  QImage image_;
  QImage selectedImage_;
  std::optional<QString> text_;
  platform::ImageView* imageView_;
  GradientLabel* titleLabel_;
  bool selected_ = false;
  int tag_ = 0;
};
