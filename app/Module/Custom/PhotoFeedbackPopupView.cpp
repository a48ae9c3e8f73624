#include "Module/Custom/PhotoFeedbackPopupView.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTextDocument>

#include "Common/View/Theme.h"
#include "Core/Localized.h"
#include "Core/UtilsText.h"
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

}  // namespace

PhotoFeedbackPopupView::PhotoFeedbackPopupView(QWidget* parent) : QWidget(parent) {
  bgView_ = new RoundedView(Theme::cardBackground(), 21, this);
  bgView_->setObjectName(QStringLiteral("bgView"));
  bgView_->setBorder(Theme::textColor(0.2), 1);

  titleLabel_ = Theme::makeLabel(localized(QStringLiteral("photo_feedback_title")), Theme::font(Theme::kBold, 18),
                                 bgView_, Theme::themeGreen());

  textBox_ = new RoundedView(Theme::background(), 12, bgView_);
  textView_ = new ZTTextView(textBox_);
  textView_->setFrameShape(QFrame::NoFrame);
  textView_->setFont(Theme::font(Theme::kMedium, 14));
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
  placeholderLabel_->setAttribute(Qt::WA_TransparentForMouseEvents);

  separator_ = new RoundedView(Theme::separatorColor(), 0, bgView_);

  submiButton_ = new platform::Button(bgView_);
  submiButton_->setTitle(localized(QStringLiteral("submit")));
  submiButton_->setTitleColor(Theme::themeGreen());
  submiButton_->setTitleFont(Theme::font(Theme::kMedium, 18));
  connect(submiButton_, &QAbstractButton::clicked, this, [this] { onSubmit(); });

  NotificationCenter& center = NotificationCenter::defaultCenter();
  center.addObserver(
      Notifications::kKeyboardWillShow, [this](const Notification& n) { keyboardWillShowWithNotification(n); }, this);
  center.addObserver(
      Notifications::kKeyboardWillHide, [this](const Notification& n) { keyboardWillHideWithNotification(n); }, this);

  if (parent) setGeometry(parent->rect());
  layoutPanel();
}

PhotoFeedbackPopupView::~PhotoFeedbackPopupView() { NotificationCenter::defaultCenter().removeObservers(this); }

PhotoFeedbackPopupView* PhotoFeedbackPopupView::showIn(QWidget* view,
                                                       std::function<void(const QString&)> dismissHandler) {
  if (!view) return nullptr;
  auto* card = new PhotoFeedbackPopupView(view);
  card->dismissHandler = std::move(dismissHandler);
  card->setGeometry(view->rect());
  card->setAppearance(0);
  card->show();
  card->raise();
  QPointer<PhotoFeedbackPopupView> weak(card);
  platform::ViewAnimation::animate(card, kAnimationMs, [weak](qreal p) {
    if (weak && !weak->dismissing_) weak->setAppearance(p);
  });
  return card;
}

void PhotoFeedbackPopupView::layoutPanel() {
  const QFont titleFont = titleLabel_->font();
  // As wide as the title on one line, within the card.
  const int widest = std::max(120, width() - 40);
  const int panelW = std::min(int(textWidth(titleFont, titleLabel_->text())) + 2 * kSide, widest);
  const int titleH = titleLabel_->heightForWidth(panelW - 2 * kSide);
  titleLabel_->setGeometry(kSide, kTitleTop, panelW - 2 * kSide, titleH);

  const int boxTop = kTitleTop + titleH + 20;
  textBox_->setGeometry(kBoxSide, boxTop, panelW - 2 * kBoxSide, kBoxHeight);
  textView_->setGeometry(textBox_->rect());
  const int hintW = textBox_->width() - 30;
  placeholderLabel_->setGeometry(15, 15, hintW, std::min(placeholderLabel_->heightForWidth(hintW), kBoxHeight - 29));

  const int separatorTop = boxTop + kBoxHeight + 20;
  separator_->setGeometry(0, separatorTop, panelW, 1);
  submiButton_->setGeometry(0, separatorTop + 1, panelW, kSubmitHeight);

  const int panelH = separatorTop + 1 + kSubmitHeight;
  bgView_->setGeometry((width() - panelW) / 2, (height() - panelH) / 2, panelW, panelH);
}

void PhotoFeedbackPopupView::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  layoutPanel();
}

void PhotoFeedbackPopupView::setAppearance(qreal progress) {
  appearance_ = std::clamp<qreal>(progress, 0, 1);
  if (appearance_ < 1) {
    if (panelSnapshot_.isNull()) {
      panelSnapshot_ = bgView_->grab().toImage();
      bgView_->hide();
    }
  } else if (!panelSnapshot_.isNull()) {
    panelSnapshot_ = QImage();
    bgView_->show();
  }
  update();
}

void PhotoFeedbackPopupView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), Theme::dimColor(0.6 * appearance_));
  if (panelSnapshot_.isNull()) return;
  const QRectF panel = bgView_->geometry();
  const qreal scale = kHiddenScale + (1 - kHiddenScale) * appearance_;
  p.setOpacity(appearance_);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  p.translate(panel.center());
  p.scale(scale, scale);
  p.drawImage(QRectF(-panel.width() / 2, -panel.height() / 2, panel.width(), panel.height()), panelSnapshot_);
}

void PhotoFeedbackPopupView::dismiss() {
  if (dismissing_) return;
  dismissing_ = true;
  if (dismissHandler) dismissHandler(textView_->toPlainText());
  const qreal from = appearance_;
  QPointer<PhotoFeedbackPopupView> self(this);
  platform::ViewAnimation::animate(
      this, kAnimationMs, [self, from](qreal p) { if (self) self->setAppearance(from * (1 - p)); },
      [self](bool) {
        if (!self) return;
        self->hide();
        self->deleteLater();
      });
}

void PhotoFeedbackPopupView::onSubmit() { dismiss(); }

void PhotoFeedbackPopupView::mousePressEvent(QMouseEvent* e) {
  QWidget::mousePressEvent(e);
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
  return QWidget::eventFilter(watched, e);
}

void PhotoFeedbackPopupView::textViewDidBeginEditing() { placeholderLabel_->hide(); }

void PhotoFeedbackPopupView::textViewDidEndEditing() {
  if (textView_->toPlainText().isEmpty()) placeholderLabel_->show();
}

void PhotoFeedbackPopupView::keyboardWillShowWithNotification(const Notification& n) {
  originY_ = bgView_->y();
  const QVariant frame = n.userInfo.value(Notifications::kKeyboardFrameEndUserInfoKey);
  if (!frame.isValid()) return;
  const QRectF keyboard = frame.toRectF();
  movePanelTo(height() - keyboard.height() - bgView_->height() - 10);
}

void PhotoFeedbackPopupView::keyboardWillHideWithNotification(const Notification&) { movePanelTo(originY_); }

void PhotoFeedbackPopupView::movePanelTo(qreal y) {
  if (panelMove_) panelMove_->cancel();
  const qreal from = bgView_->y();
  QPointer<RoundedView> panel(bgView_);
  panelMove_ = platform::ViewAnimation::animate(this, kAnimationMs, [panel, from, y](qreal p) {
    if (panel) panel->move(panel->x(), qRound(from + (y - from) * p));
  });
}
