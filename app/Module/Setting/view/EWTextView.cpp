/*
 * Draws a placeholder over an empty text view. placeHolderRect decides both whether it shows and
 * where, giving an empty rectangle once there is text, and paintEvent relies on that. Whatever can
 * alter the result, such as text, font, size or colour, asks the viewport for a repaint.
 */
#include "Module/Setting/view/EWTextView.h"

#include <QFontMetrics>
#include <QPainter>
#include <QScrollBar>

#include <cmath>

#include "Common/View/Theme.h"

EWTextView::EWTextView(QWidget* parent) : platform::TextView(parent), placeHolderColor_(Theme::placeholderTextColor()) {
  QFont f = font();
  f.setPixelSize(14);
  setFont(f);
  // The whole viewport is repainted, because the first character typed must also clear the
  // placeholder's other lines.
  connect(this, &QPlainTextEdit::textChanged, viewport(), qOverload<>(&QWidget::update));
}

void EWTextView::setPlaceHolder(const QString& text) {
  placeHolder_ = text;
  viewport()->update();
}

void EWTextView::setPlaceHolderColor(const QColor& color) {
  placeHolderColor_ = color;
  viewport()->update();
}

QRect EWTextView::placeHolderRect() const {
  if (hasText() || placeHolder_.isEmpty()) return {};
  const QRect area = viewport()->rect();
  const QRect bound = QFontMetrics(font()).boundingRect(QRect(0, 0, area.width(), area.height()),
                                                        Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, placeHolder_);
  return QRect(5, 7, bound.width(), bound.height());
}

void EWTextView::paintEvent(QPaintEvent* e) {
  // The base class paints first, so its background does not cover the placeholder.
  platform::TextView::paintEvent(e);
  const QRect r = placeHolderRect();
  if (r.isEmpty()) return;
  // In a scroll area the paint event belongs to the viewport, so the painter must open on it and
  // not on this widget.
  QPainter p(viewport());
  p.setFont(font());
  p.setPen(placeHolderColor_);
  // In the content: it scrolls with the text.
  p.drawText(r.translated(0, -verticalScrollBar()->value()), Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop,
             placeHolder_);
}

void EWTextView::resizeEvent(QResizeEvent* e) {
  platform::TextView::resizeEvent(e);
  viewport()->update();
}

void EWTextView::changeEvent(QEvent* e) {
  platform::TextView::changeEvent(e);
  if (e->type() == QEvent::FontChange) viewport()->update();
}
