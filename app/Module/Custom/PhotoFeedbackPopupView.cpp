/*
 * Covers its parent with a dimmed overlay and animates a hand-laid panel on it. layoutPanel places
 * the parts inside panelContent_ and records panelSize_, from which panelFrame derives the centred
 * rectangle for both the resting and the hidden state. showIn animates from hiddenState to rest;
 * dismiss reports the text, animates back and deletes the card. Keyboard notifications move just
 * the panel's top, while the event filter watches the editor's focus for the hint and the panel's
 * resizes to keep its content centred.
 */
#include "Module/Custom/PhotoFeedbackPopupView.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTextDocument>

#include "Common/View/Theme.h"
#include "Core/Localized.h"
#include "Core/UtilsText.h"
#include "platform/foundation/Bound.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/ViewAnimation.h"

using platform::Notification;
using platform::NotificationCenter;
namespace Notifications = platform::Notifications;

namespace {

constexpr int kTitleTop = 22;
constexpr int kSide = 14;
constexpr int kBoxSide = 15;
constexpr int kBoxHeight = 83;
constexpr int kSubmitHeight = 55;
constexpr qreal kHiddenScale = 0.9;
// The animations take seconds: 300 / 1000.0 gives 0.3, while an integer division would give 0.
constexpr double kAnimationSeconds = PhotoFeedbackPopupView::kAnimationMs / 1000.0;

}  // namespace

PhotoFeedbackPopupView::PhotoFeedbackPopupView(QWidget* parent) : QWidget(parent) {
  bgView_ = new RoundedView(Theme::cardBackground(), 21, this);
  bgView_->setObjectName(QStringLiteral("bgView"));
  bgView_->setBorder(Theme::textColor(0.2), 1);
  bgView_->installEventFilter(this);
  panelContent_ = new QWidget(bgView_);

  titleLabel_ = Theme::makeLabel(localized(QStringLiteral("photo_feedback_title")), Theme::font(Theme::kBold, 18),
                                 panelContent_, Theme::themeGreen());

  textBox_ = new RoundedView(Theme::background(), 12, panelContent_);
  textView_ = new ZTTextView(textBox_);
  textView_->setFrameShape(QFrame::NoFrame);
  textView_->setFont(Theme::font(Theme::kMedium, 14));
  // Insets the typed text by 14, next to the 15 at which layoutPanel places the hint, so both
  // start at nearly the same spot.
  textView_->document()->setDocumentMargin(kSide);
  textView_->viewport()->setAutoFillBackground(false);
  QPalette p = textView_->palette();
  p.setColor(QPalette::Base, Theme::textColor(0));
  p.setColor(QPalette::Text, Theme::textColor());
  p.setColor(QPalette::Highlight, Theme::themeGreen());
  p.setColor(QPalette::HighlightedText, Theme::textOnThemeColor());
  textView_->setPalette(p);
  textView_->installEventFilter(this);

  // Our own hint: the editor's built-in one stays up while the box has the focus.
  placeholderLabel_ = Theme::makeLabel(localized(QStringLiteral("write_comments_suggestions")),
                                       Theme::font(Theme::kMedium, 14), textBox_, Theme::textColor(0.25));
  placeholderLabel_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  // The hint lies over the editor; letting presses through means a tap on the hint still focuses
  // the editor.
  placeholderLabel_->setAttribute(Qt::WA_TransparentForMouseEvents);

  separator_ = new RoundedView(Theme::separatorColor(), 0, panelContent_);

  submiButton_ = new platform::Button(panelContent_);
  submiButton_->setTitle(localized(QStringLiteral("submit")));
  submiButton_->setTitleColor(Theme::themeGreen());
  submiButton_->setTitleFont(Theme::font(Theme::kMedium, 18));
  connect(submiButton_, &QAbstractButton::clicked, this, [this] { onSubmit(); });

  NotificationCenter& center = NotificationCenter::defaultCenter();
  // Both observers capture a bare `this` and are registered under it, so the destructor has to
  // remove them before the card goes.
  center.addObserver(
      Notifications::kKeyboardWillShow, [this](const Notification& n) { keyboardWillShowWithNotification(n); }, this);
  center.addObserver(
      Notifications::kKeyboardWillHide, [this](const Notification& n) { keyboardWillHideWithNotification(n); }, this);

  if (parent) setGeometry(parent->rect());
  layoutPanel();
}

PhotoFeedbackPopupView::~PhotoFeedbackPopupView() { NotificationCenter::defaultCenter().removeObservers(this); }

// Returns null for a null view, and the handler is then not called. Otherwise the card deletes
// itself at the end of dismiss, so the caller must not delete it or keep the pointer past that.
PhotoFeedbackPopupView* PhotoFeedbackPopupView::showIn(QWidget* view,
                                                       std::function<void(const QString&)> dismissHandler) {
  if (!view) return nullptr;
  auto* card = new PhotoFeedbackPopupView;
  card->dismissHandler = std::move(dismissHandler);
  platform::addSubview(view, card);
  platform::setViewFrame(card, view->rect());
  // Has to follow the card's own frame, because panelFrame centres the panel in the card's current
  // size.
  card->hiddenState();
  QPointer<PhotoFeedbackPopupView> weak(card);
  platform::ViewAnimation::animate(kAnimationSeconds, [weak] {
    if (!weak) return;
    platform::setViewAlpha(weak, 1);
    platform::setViewAlpha(weak->bgView_, 1);
    platform::setViewFrame(weak->bgView_, weak->panelFrame());
  });
  return card;
}

void PhotoFeedbackPopupView::hiddenState() {
  platform::setViewAlpha(this, 0);
  platform::setViewAlpha(bgView_, 0);
  platform::setViewFrame(bgView_, panelFrame(kHiddenScale));
}

void PhotoFeedbackPopupView::layoutPanel() {
  const QFont titleFont = titleLabel_->font();
  // As wide as the title on one line, within the card.
  const int widest = std::max(120, width() - 40);
  // On a card 390 wide the limit is 350: a title 200 wide gives a panel of 200 + 28 = 228, while
  // one 400 wide is held to 350 and its height is measured at 322. The floor of 120 keeps the
  // widths positive while the card is still tiny.
  const int panelW = std::min(int(textWidth(titleFont, titleLabel_->text())) + 2 * kSide, widest);
  const int titleH = titleLabel_->heightForWidth(panelW - 2 * kSide);
  titleLabel_->setGeometry(kSide, kTitleTop, panelW - 2 * kSide, titleH);

  const int boxTop = kTitleTop + titleH + 20;
  textBox_->setGeometry(kBoxSide, boxTop, panelW - 2 * kBoxSide, kBoxHeight);
  textView_->setGeometry(textBox_->rect());
  const int hintW = textBox_->width() - 30;
  // The hint is at most 83 - 29 = 54 high, so from its top at 15 it ends 14 above the bottom of
  // the box.
  placeholderLabel_->setGeometry(15, 15, hintW, std::min(placeholderLabel_->heightForWidth(hintW), kBoxHeight - 29));

  const int separatorTop = boxTop + kBoxHeight + 20;
  separator_->setGeometry(0, separatorTop, panelW, 1);
  submiButton_->setGeometry(0, separatorTop + 1, panelW, kSubmitHeight);

  // With a title 22 high the box starts at 64 and the separator at 167, which makes the panel 167
  // + 1 + 55 = 223 high.
  panelSize_ = QSize(panelW, separatorTop + 1 + kSubmitHeight);
  panelContent_->resize(panelSize_);
  // During a dismissal the closing animation owns the frame; setting it here would snap the panel
  // back to full size.
  if (!dismissing_) platform::setViewFrame(bgView_, panelFrame());
}

// For a panel of 300 x 220 in a card of 400 x 800, scale 0.9 gives 270 x 198 at (65, 301), and
// scale 1 gives the full size at (50, 290).
QRect PhotoFeedbackPopupView::panelFrame(qreal scale) const {
  const QSizeF size = QSizeF(panelSize_) * scale;
  return QRect(qRound((width() - size.width()) / 2), qRound((height() - size.height()) / 2), qRound(size.width()),
               qRound(size.height()));
}

void PhotoFeedbackPopupView::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  layoutPanel();
}

void PhotoFeedbackPopupView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), Theme::dimColor(0.6));
}

void PhotoFeedbackPopupView::dismiss() {
  if (dismissing_) return;
  // Set before the handler runs, so a handler that calls dismiss itself, or a second tap during
  // the fade, returns at the check above.
  dismissing_ = true;
  if (dismissHandler) dismissHandler(textView_->toPlainText());
  platform::ViewAnimation::animate(kAnimationSeconds, [this] { hiddenState(); },
                                   platform::bound(this, [this](bool) {
                                     platform::removeFromSuperview(this);
                                     // Deferred deletion keeps the card alive until control is
                                     // back in the event loop, since this still runs inside the
                                     // animation's callback.
                                     deleteLater();
                                   }));
}

void PhotoFeedbackPopupView::onSubmit() { dismiss(); }

void PhotoFeedbackPopupView::mousePressEvent(QMouseEvent* e) {
  QWidget::mousePressEvent(e);
  // The base handler ignores the press, which would pass it on to the screen below, so it is
  // accepted after that call.
  e->accept();
  if (bgView_->geometry().contains(e->position().toPoint()))
    textView_->clearFocus();  // the keyboard closes
  else
    dismiss();
}

bool PhotoFeedbackPopupView::eventFilter(QObject* watched, QEvent* e) {
  if (watched == textView_) {
    if (e->type() == QEvent::FocusIn) textViewDidBeginEditing();
    if (e->type() == QEvent::FocusOut) textViewDidEndEditing();
  }
  // The parts keep their own size, centred, while the panel grows or shrinks around them.
  if (watched == bgView_ && e->type() == QEvent::Resize)
    panelContent_->move((bgView_->width() - panelContent_->width()) / 2,
                        (bgView_->height() - panelContent_->height()) / 2);
  // The filter only observes: the base returns false, so the editor and the panel still get their
  // events.
  return QWidget::eventFilter(watched, e);
}

void PhotoFeedbackPopupView::textViewDidBeginEditing() { placeholderLabel_->hide(); }

void PhotoFeedbackPopupView::textViewDidEndEditing() {
  // The text isn't trimmed, so a single space counts as a comment and keeps the hint hidden.
  if (textView_->toPlainText().isEmpty()) placeholderLabel_->show();
}

void PhotoFeedbackPopupView::keyboardWillShowWithNotification(const Notification& n) {
  // Recorded before the panel moves, and even when the notification has no frame, because the hide
  // callback returns the panel to this value either way.
  originY_ = bgView_->y();
  const QVariant frame = n.userInfo.value(Notifications::kKeyboardFrameEndUserInfoKey);
  if (!frame.isValid()) return;
  const QRectF keyboard = frame.toRectF();
  QRect moved = bgView_->geometry();
  // With a card 800 high, a keyboard of 300 and a panel of 223, the top goes to 800 - 300 - 223 -
  // 10 = 267. The panel then ends at 490, 10 above the keyboard.
  moved.moveTop(qRound(height() - keyboard.height() - bgView_->height() - 10));
  QPointer<RoundedView> panel(bgView_);
  platform::ViewAnimation::animate(kAnimationSeconds, [panel, moved] { platform::setViewFrame(panel, moved); });
}

void PhotoFeedbackPopupView::keyboardWillHideWithNotification(const Notification&) {
  // Only the top is restored; the horizontal position and size stay as they are now.
  QRect back = bgView_->geometry();
  back.moveTop(qRound(originY_));
  QPointer<RoundedView> panel(bgView_);
  platform::ViewAnimation::animate(kAnimationSeconds, [panel, back] { platform::setViewFrame(panel, back); });
}
