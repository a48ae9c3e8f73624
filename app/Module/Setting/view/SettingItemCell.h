#pragma once
// A row of the settings list: icon, name, and either an arrow or a short value on the right.

#include <QString>

#include "platform/ui/CollectionViewCell.h"

class QLabel;
class SettingItemBean;

namespace platform {
class ImageView;
}

class SettingItemCell : public platform::CollectionViewCell {
  Q_OBJECT
 public:
  explicit SettingItemCell(QWidget* parent = nullptr);

  platform::ImageView* iv() const { return iv_; }
  QLabel* tvName() const { return tvName_; }
  platform::ImageView* ivArrow() const { return ivArrow_; }
  QLabel* tvSub() const { return tvSub_; }

  // Shows the row: the arrow when it has no value, else the value in its place.
  void config(const SettingItemBean& bean);

 protected:
  void paintEvent(QPaintEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  platform::ImageView* iv_ = nullptr;
  QLabel* tvName_ = nullptr;
  platform::ImageView* ivArrow_ = nullptr;
  QLabel* tvSub_ = nullptr;
};
