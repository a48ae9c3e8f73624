#pragma once
// A plain view that paints itself as a filled rounded rectangle, optionally with a border
// and with only some corners rounded (a bottom sheet rounds its top two). Its children are
// not clipped to the corners.

#include <QColor>
#include <QImage>
#include <QWidget>

class RoundedView : public QWidget {
  Q_OBJECT
 public:
  enum Corner : unsigned { TopLeft = 1, TopRight = 2, BottomLeft = 4, BottomRight = 8, AllCorners = 15 };

  explicit RoundedView(QWidget* parent = nullptr) : QWidget(parent) {}
  RoundedView(const QColor& fill, qreal cornerRadius, QWidget* parent = nullptr);

  QColor fillColor() const { return fill_; }
  void setFillColor(const QColor& c);
  qreal cornerRadius() const { return radius_; }
  void setCornerRadius(qreal r, unsigned corners = AllCorners);
  unsigned roundedCorners() const { return corners_; }
  void setBorder(const QColor& color, qreal width);

 protected:
  void paintEvent(QPaintEvent* e) override;

 private:
  QColor fill_;
  qreal radius_ = 0;
  unsigned corners_ = AllCorners;
  QColor borderColor_;
  qreal borderWidth_ = 0;
  QImage picture_;  // its look as last painted, shared with the views that look the same
};
