#pragma once
// A button drawn as a rounded outline around its image and title (the tool cards' "try
// now" hint and vote control).

#include <QPainterPath>

#include "platform/ui/Button.h"

class OutlineButton : public platform::Button {
  Q_OBJECT
 public:
  explicit OutlineButton(QWidget* parent = nullptr) : platform::Button(parent) {}

  qreal cornerRadius() const { return radius_; }
  void setCornerRadius(qreal radius);
  void setBorder(const QColor& color, qreal width);
  // The rounded outline, inside the bounds (what clipping to it keeps).
  QPainterPath outline() const;

 protected:
  void paintEvent(QPaintEvent* e) override;

 private:
  qreal radius_ = 0;
  QColor borderColor_;
  qreal borderWidth_ = 0;
};
