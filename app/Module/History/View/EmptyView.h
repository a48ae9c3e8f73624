#pragma once
// What an empty history page shows: the "no content" picture over its caption, centred.

#include <QWidget>

class QLabel;
class QVBoxLayout;

namespace platform {
class ImageView;
}

class EmptyView : public QWidget {
  Q_OBJECT
 public:
  explicit EmptyView(QWidget* parent = nullptr);

  QVBoxLayout* stackView() const { return stackView_; }
  platform::ImageView* emptyImageView() const { return emptyImageView_; }
  QLabel* titleLabel() const { return titleLabel_; }

 private:
  QVBoxLayout* stackView_;
  platform::ImageView* emptyImageView_;
  QLabel* titleLabel_;
};
