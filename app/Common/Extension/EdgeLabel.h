#pragma once
// A label whose text sits inside its bounds reduced by four insets (tags, badges). Its
// size hint is the plain label's grown by the insets; with no text it is 0 wide and as
// high as the insets alone.

#include <QLabel>

class EdgeLabel : public QLabel {
  Q_OBJECT
 public:
  explicit EdgeLabel(QWidget* parent = nullptr);

  qreal topInset() const { return top_; }
  qreal leftInset() const { return left_; }
  qreal bottomInset() const { return bottom_; }
  qreal rightInset() const { return right_; }
  void setTopInset(qreal v);
  void setLeftInset(qreal v);
  void setBottomInset(qreal v);
  void setRightInset(qreal v);
  // top, left, bottom, right.
  void setInsets(qreal top, qreal left, qreal bottom, qreal right);

  // The intrinsic content size.
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
  int heightForWidth(int width) const override;

  // The width the text wraps at: the bounds' width less the side insets.
  qreal preferredMaxLayoutWidth() const { return qMax<qreal>(0, width() - left_ - right_); }

 protected:
  // The plain label's size hint for the text, without the insets.
  virtual QSize plainSizeHint() const;

 private:
  void applyInsets();
  qreal top_ = 0, left_ = 0, bottom_ = 0, right_ = 0;
};
