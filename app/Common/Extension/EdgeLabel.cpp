#include "Common/Extension/EdgeLabel.h"

#include <cmath>

EdgeLabel::EdgeLabel(QWidget* parent) : QLabel(parent) {
  // Texts here come from the tables or the service: never rendered as markup.
  setTextFormat(Qt::PlainText);
  // Starts with a zero frame, not Qt's default child size: its size comes from the layout.
  resize(0, 0);
}

void EdgeLabel::setTopInset(qreal v) { setInsets(v, left_, bottom_, right_); }
void EdgeLabel::setLeftInset(qreal v) { setInsets(top_, v, bottom_, right_); }
void EdgeLabel::setBottomInset(qreal v) { setInsets(top_, left_, v, right_); }
void EdgeLabel::setRightInset(qreal v) { setInsets(top_, left_, bottom_, v); }

void EdgeLabel::setInsets(qreal top, qreal left, qreal bottom, qreal right) {
  top_ = top;
  left_ = left;
  bottom_ = bottom;
  right_ = right;
  applyInsets();
}

void EdgeLabel::applyInsets() {
  // The label draws inside its contents rectangle: the margins are the insets.
  setContentsMargins(int(std::lround(left_)), int(std::lround(top_)), int(std::lround(right_)),
                     int(std::lround(bottom_)));
  updateGeometry();
  update();
}

QSize EdgeLabel::plainSizeHint() const {
  const QMargins m = contentsMargins();
  return QLabel::sizeHint().shrunkBy(m);
}

QSize EdgeLabel::sizeHint() const {
  const int vertical = int(std::ceil(top_ + bottom_));
  // No text: only the insets. Growing from the current height here would make the label
  // taller at every layout pass.
  if (text().isEmpty()) return QSize(0, vertical);
  const QSize plain = plainSizeHint();
  return QSize(plain.width() + int(std::ceil(left_ + right_)), plain.height() + vertical);
}

QSize EdgeLabel::minimumSizeHint() const {
  if (text().isEmpty()) return QSize(0, int(std::ceil(top_ + bottom_)));
  return QLabel::minimumSizeHint();
}

int EdgeLabel::heightForWidth(int width) const {
  if (text().isEmpty()) return int(std::ceil(top_ + bottom_));
  return QLabel::heightForWidth(width);
}

