/*
 * Draws the alert's dimmed backdrop and a centred card holding two labels and the buttons. Adding
 * a button or resizing the view runs relayout(), which places everything from top to bottom and
 * hands the card its separator lines to paint. A click is reported as the button's index in the
 * order of adding, whatever its place on the card.
 */
#include "platform/ui/AlertView.h"

#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace platform {
namespace {

constexpr int kCardWidth = 270;
constexpr int kButtonHeight = 44;
constexpr int kTextMargin = 16;
constexpr qreal kCornerRadius = 14;
// Alpha 102 of 255 is 40% black.
const QColor kBackdrop(0, 0, 0, 102);
const QColor kCardColour(242, 242, 242, 250);
const QColor kSeparator(60, 60, 67, 74);
const QColor kTint(0, 122, 255);
const QColor kDestructive(255, 59, 48);

class AlertButton : public QAbstractButton {
 public:
  AlertButton(const QString& text, AlertActionStyle style, QWidget* parent) : QAbstractButton(parent), style_(style) {
    setText(text);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
  }
  QSize sizeHint() const override { return QSize(kCardWidth, kButtonHeight); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (isDown()) p.fillRect(rect(), QColor(0, 0, 0, 28));
    QFont f = font();
    f.setPixelSize(17);
    f.setBold(style_ == AlertActionStyle::Cancel);
    p.setFont(f);
    QColor c = style_ == AlertActionStyle::Destructive ? kDestructive : kTint;
    // Buttons go pale once setButtonsEnabled(false) has been called.
    if (!isEnabled()) c.setAlpha(110);
    p.setPen(c);
    // Leaves 6 pixels on either side: a half-width button of 135 has 123 for its text.
    const QString shown = QFontMetrics(f).elidedText(text(), Qt::ElideRight, width() - 12);
    p.drawText(rect(), Qt::AlignCenter, shown);
  }

 private:
  AlertActionStyle style_;
};

QLabel* makeLabel(const QString& text, int pixelSize, bool bold, QWidget* parent) {
  auto* label = new QLabel(parent);
  // Markup characters in a text are shown as they stand instead of being read as rich text.
  label->setTextFormat(Qt::PlainText);
  label->setText(text);
  label->setWordWrap(true);
  label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  QFont f = label->font();
  f.setPixelSize(pixelSize);
  f.setBold(bold);
  label->setFont(f);
  QPalette pal = label->palette();
  pal.setColor(QPalette::WindowText, Qt::black);
  label->setPalette(pal);
  // An empty text hides its label, and relayout() gives it no space.
  label->setVisible(!text.isEmpty());
  return label;
}

// The card paints its own rounded background and the hairlines between the buttons.
class AlertCard : public QFrame {
 public:
  using QFrame::QFrame;
  // In the card's own coordinates; relayout() rebuilds the list.
  QList<QLine> separators;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), kCornerRadius, kCornerRadius);
    p.fillPath(path, kCardColour);
    p.setClipPath(path);
    p.setPen(QPen(kSeparator, 1));
    for (const QLine& l : separators) p.drawLine(l);
  }
};

}  // namespace

AlertView::AlertView(const QString& title, const QString& message, QWidget* parent) : QWidget(parent) {
  card_ = new AlertCard(this);
  title_ = makeLabel(title, 17, true, card_);
  message_ = makeLabel(message, 13, false, card_);
  // Needs card_ and both labels, so it comes last.
  relayout();
}

void AlertView::addButton(const QString& title, AlertActionStyle style) {
  auto* b = new AlertButton(title, style, card_);
  // Taken before the append, so it is the new button's own position in buttons_.
  const int index = int(buttons_.size());
  connect(b, &QAbstractButton::clicked, this, [this, index] { emit buttonPressed(index); });
  buttons_.append(b);
  styles_.append(style);
  // A child added to a parent that is already visible stays hidden until it is shown.
  b->show();
  relayout();
}

QAbstractButton* AlertView::button(int index) const {
  return index >= 0 && index < buttons_.size() ? buttons_[index] : nullptr;
}

void AlertView::setButtonsEnabled(bool enabled) {
  for (QAbstractButton* b : buttons_) b->setEnabled(enabled);
}

QString AlertView::title() const { return title_->text(); }
QString AlertView::message() const { return message_->text(); }

void AlertView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), kBackdrop);
}

void AlertView::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  relayout();
}

// The backdrop swallows touches: nothing beneath an alert can be used while it is up.
void AlertView::mousePressEvent(QMouseEvent* e) { e->accept(); }

// Walks y down the card: 19 above the texts, 4 after each one shown, 15 more before the buttons. A
// single text of height 20 puts the first separator at 19 + 20 + 4 + 15 = 58, and the final y is
// the card's height.
void AlertView::relayout() {
  const int textWidth = kCardWidth - 2 * kTextMargin;
  int y = 19;
  for (QLabel* l : {title_, message_}) {
    if (l->text().isEmpty()) continue;
    const int h = l->heightForWidth(textWidth);
    l->setGeometry(kTextMargin, y, textWidth, h);
    y += h + 4;
  }
  y += 15;
  // The constructor creates card_ as an AlertCard, which this cast relies on.
  auto* card = static_cast<AlertCard*>(card_);
  card->separators.clear();
  const int n = int(buttons_.size());
  // Place order: a cancel button goes left in a row, last in a column.
  QList<int> order;
  // Two passes keep the order of adding within each group. Cancel, Delete, Share becomes Delete,
  // Share, Cancel; with just two buttons, OK, Cancel becomes Cancel, OK.
  for (int i = 0; i < n; ++i)
    if (styles_[i] != AlertActionStyle::Cancel) order.append(i);
  for (int i = 0; i < n; ++i)
    if (styles_[i] == AlertActionStyle::Cancel) {
      if (n == 2)
        order.prepend(i);
      else
        order.append(i);
    }
  if (n == 2) {
    card->separators.append(QLine(0, y, kCardWidth, y));
    card->separators.append(QLine(kCardWidth / 2, y, kCardWidth / 2, y + kButtonHeight));
    // The left button covers x 0 to 134, the separator stands at 135 and the right button covers
    // 136 to 269, filling the 270 exactly. Starting at y + 1 keeps the buttons off the horizontal
    // line.
    buttons_[order[0]]->setGeometry(0, y + 1, kCardWidth / 2, kButtonHeight - 1);
    buttons_[order[1]]->setGeometry(kCardWidth / 2 + 1, y + 1, kCardWidth - kCardWidth / 2 - 1, kButtonHeight - 1);
    y += kButtonHeight;
  } else {
    for (int i : order) {
      card->separators.append(QLine(0, y, kCardWidth, y));
      buttons_[i]->setGeometry(0, y + 1, kCardWidth, kButtonHeight - 1);
      y += kButtonHeight;
    }
  }
  const QSize cardSize(kCardWidth, y);
  // In a view 390 wide the card starts at (390 - 270) / 2 = 60. A card taller than the view gets a
  // negative top and overflows at both ends.
  card_->setGeometry(QRect(QPoint((width() - cardSize.width()) / 2, (height() - cardSize.height()) / 2), cardSize));
  // The separators may have changed while the geometry did not, so a repaint is asked for
  // explicitly.
  card_->update();
}

}  // namespace platform
