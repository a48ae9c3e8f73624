/*
 * Runs the chat's input bar: a text field with its placeholder, a send button, and the panel
 * painted behind them. A change of the text goes through textDidChange, which turns the button on
 * or off; a click on the button or the Return key leads to onSend, which hands the text to the
 * delegate and empties the field. An event filter on the field follows its focus to show or hide
 * the placeholder.
 */
#include "Module/ChatBot/View/ChatEditView.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QTextDocument>

#include "Common/Extension/ZTTextView.h"
#include "Common/View/Theme.h"
#include "Core/Localized.h"
#include "Module/ChatBot/View/ChatImages.h"
#include "platform/ui/Button.h"

namespace {
constexpr int kTextViewHeight = 50;
constexpr qreal kTopCornerRadius = 31;
}  // namespace

ChatEditView::ChatEditView(QWidget* parent) : QWidget(parent) {
  textView_ = new ZTTextView(this);
  textView_->setObjectName(QStringLiteral("chatTextView"));
  textView_->setFrameShape(QFrame::NoFrame);
  textView_->setFont(Theme::font(Theme::kMedium, 14));
  // The same 15 that layoutViews uses as the placeholder's left edge; changed alone, the hint and
  // the typed text would start at different places.
  textView_->document()->setDocumentMargin(15);
  textView_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  textView_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  textView_->setStyleSheet(QStringLiteral("QPlainTextEdit { background: %1; color: %2; border-radius: 25px;"
                                          " selection-background-color: %3; selection-color: %4; }")
                               .arg(Theme::background().name(), Theme::textColor().name(),
                                    Theme::themeGreen().name(), Theme::textOnThemeColor().name()));
  QPalette palette = textView_->palette();
  palette.setColor(QPalette::Text, Theme::textColor());
  palette.setColor(QPalette::Highlight, Theme::themeGreen());
  textView_->setPalette(palette);
  // Focus comes from a tap, as on the phone: a window that opens gives it to nothing.
  textView_->setFocusPolicy(Qt::ClickFocus);
  textView_->installEventFilter(this);

  placeholderLabel_ = new QLabel(textView_->viewport());
  placeholderLabel_->setTextFormat(Qt::PlainText);
  placeholderLabel_->setText(localized(QStringLiteral("chat_input_placeholder")));
  placeholderLabel_->setFont(Theme::font(Theme::kMedium, 18));
  // A tap on the hint goes through to the field, which takes its focus from clicks.
  placeholderLabel_->setAttribute(Qt::WA_TransparentForMouseEvents);
  // Inside a styled text view the label takes its colour from a style sheet of its own.
  placeholderLabel_->setStyleSheet(QStringLiteral("QLabel { color: %1; }")
                                       .arg(Theme::textColor(0.5).name(QColor::HexArgb)));

  sendButton_ = new platform::Button(this);
  sendButton_->setObjectName(QStringLiteral("sendButton"));
  sendButton_->setImage(ChatImages::named(QStringLiteral("send")));
  sendButton_->setImage(ChatImages::named(QStringLiteral("sendDisable")), platform::Button::Disabled);
  sendButton_->setEnabled(false);
  connect(sendButton_, &platform::Button::clicked, this, &ChatEditView::onSend);

  connect(textView_, &QPlainTextEdit::textChanged, this, &ChatEditView::textDidChange);
  setAttribute(Qt::WA_OpaquePaintEvent, false);
}

// An input method keeps text it is still composing outside the document, so such text doesn't
// count here.
QString ChatEditView::committedText() const { return textView_->document()->toPlainText(); }

// Return gets here without the button, so the button's conditions are tested again. The text is
// copied and handed over before the field is cleared; with no delegate it is just cleared.
void ChatEditView::onSend() {
  if (committedText().isEmpty() || !isEnabled) return;
  const QString text = textView_->toPlainText();
  if (ChatEditViewDelegate* d = delegate.get()) d->editViewDidSend(text);
  textView_->clear();
  sendButton_->setEnabled(false);
}

// isEnabled is a flag read as a value here, not QWidget's function of that name.
void ChatEditView::textDidChange() { sendButton_->setEnabled(!committedText().isEmpty() && isEnabled); }

bool ChatEditView::eventFilter(QObject* watched, QEvent* e) {
  if (watched == textView_) {
    switch (e->type()) {
      case QEvent::FocusIn:
        placeholderLabel_->hide();
        break;
      case QEvent::FocusOut:
        placeholderLabel_->setVisible(committedText().isEmpty());
        break;
      case QEvent::KeyPress: {
        const int key = static_cast<QKeyEvent*>(e)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
          // Taking the key keeps a line break out of the text. onSend comes first, so that when
          // clearFocus brings a FocusOut event back through this filter, the field is already
          // empty and the placeholder returns; a text that wasn't sent keeps it hidden.
          onSend();
          textView_->clearFocus();
          return true;
        }
        break;
      }
      default:
        break;
    }
  }
  return QWidget::eventFilter(watched, e);
}

QSize ChatEditView::sizeHint() const { return {390, 100}; }

void ChatEditView::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  layoutViews();
}

void ChatEditView::layoutViews() {
  // At a width of 390 the field runs from 20 to 310, and a button 40 wide and high stands at 330,
  // 25, centred on the field's height.
  textView_->setGeometry(20, 20, std::max(0, width() - 20 - 80), kTextViewHeight);
  const QSize button = sendButton_->sizeHint();
  sendButton_->setGeometry(width() - 20 - button.width(), 20 + (kTextViewHeight - button.height()) / 2,
                           button.width(), button.height());
  // The text view has neither frame nor scroll bars: its viewport is the whole of it, also
  // before it is first shown and the viewport gets its size.
  const int labelHeight = placeholderLabel_->sizeHint().height();
  const int labelWidth = std::max(0, std::min(placeholderLabel_->sizeHint().width(), textView_->width() - 15 - 10));
  placeholderLabel_->setGeometry(15, (kTextViewHeight - labelHeight) / 2, labelWidth, labelHeight);
}

void ChatEditView::paintEvent(QPaintEvent*) {
  // Rounded at the top only: the bar meets the bottom of the screen.
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF r = rect();
  QPainterPath path;
  // The path runs clockwise from the bottom left. Positive sweeps turn counter-clockwise in Qt, so
  // both corners sweep -90: from 180 to 90 at the left, from 90 to 0 at the right.
  path.moveTo(r.bottomLeft());
  path.lineTo(r.left(), r.top() + kTopCornerRadius);
  path.arcTo(QRectF(r.left(), r.top(), 2 * kTopCornerRadius, 2 * kTopCornerRadius), 180, -90);
  path.lineTo(r.right() - kTopCornerRadius, r.top());
  path.arcTo(QRectF(r.right() - 2 * kTopCornerRadius, r.top(), 2 * kTopCornerRadius, 2 * kTopCornerRadius), 90, -90);
  path.lineTo(r.bottomRight());
  path.closeSubpath();
  p.fillPath(path, Theme::panelColor());
}
