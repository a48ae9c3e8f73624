/*
 * Builds the chat's bubble cells, question cards and welcome header, and places their parts by
 * arithmetic instead of with layout objects. A bubble cell gets its text in configure, measures it
 * in bubbleFrame and places its parts in layoutBubble; heightForWidth uses the same bubbleFrame,
 * so the height told to the list agrees with what is laid out. The three bubble kinds differ
 * through virtual hooks: initViews for the picture and side, and, for the guide, its own measuring
 * and placing of the cards.
 */
#include "Module/ChatBot/View/ChatBotMessageCells.h"

#include <QPainter>

#include "Common/View/Theme.h"
#include "Core/Localized.h"
#include "Module/ChatBot/View/ChatImages.h"
#include "Module/ChatBot/ViewModel/ChatBotMessageModel.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/TextLabel.h"

namespace {
constexpr int kTypingSize = 30;
// Two caps take 42 of a side, so a bubble of the minimum 60 still has 18 in the middle to stretch.
constexpr qreal kBubbleCapInset = 21;
}  // namespace

// ---- ChatBubbleImageView ----------------------------------------------------------------

void ChatBubbleImageView::setImage(const QImage& image, const QMarginsF& capInsets) {
  capInsets_ = capInsets;
  platform::ImageView::setImage(image);
}

void ChatBubbleImageView::paintEvent(QPaintEvent*) {
  if (image().isNull()) return;
  QPainter p(this);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  platform::drawStretchable(p, QRectF(rect()), platform::StretchableImage{image(), capInsets_});
}

// ---- ChatBotBaseTableViewCell --------------------------------------------------------

ChatBotBaseTableViewCell::ChatBotBaseTableViewCell(QWidget* parent) : platform::CollectionViewCell(parent) {
  containerView_ = new QWidget(contentView());
  msgBgView_ = new ChatBubbleImageView(containerView_);
  messageLabel_ = new platform::TextLabel(msgBgView_);
  messageLabel_->setFont(Theme::font(Theme::kMedium, 18));
  typingAnimationView_ = new platform::ImageView(msgBgView_);
  typingAnimationView_->setAnimationImages(ChatImages::typingFrames());
  typingAnimationView_->setAnimationDuration(2);
  typingAnimationView_->startAnimating();
  typingAnimationView_->hide();
  setAttribute(Qt::WA_NoSystemBackground);
}

void ChatBotBaseTableViewCell::initViews() {}

// Cells are reused, so text, colour and animation are set for either case and nothing stays from
// the previous message. A null model gives an empty text in the normal colour with the animation
// hidden.
void ChatBotBaseTableViewCell::configure(const std::shared_ptr<ChatBotMessageModel>& model) {
  message = model;
  const QString text = model ? model->message : QString();
  messageLabel_->setText(text);
  const bool user = model && model->type == MessageType::user;
  messageLabel_->setTextColor(user ? Theme::themeGreen() : Theme::textColor());
  typingAnimationView_->setVisible(text.isEmpty() && model && model->isLoading);
  typingAnimationView_->startAnimating();
  // New text can change the bubble without changing the cell's size, and then no resize event
  // would come to lay it out.
  layoutBubble(bubbleFrame(width()));
}

// Measures the label's current text, so the text must be set first. In a row of 390 the bubble may
// take 350 and the text 320; a text 100 wide and 22 high gives a bubble of 130 by 62, at x 240 on
// the right or 20 on the left.
QRect ChatBotBaseTableViewCell::bubbleFrame(int width) const {
  const int most = std::max(0, width - 2 * kSideMargin);
  const QSizeF text = messageLabel_->sizeThatFits(std::max(0, most - 2 * kTextInsetX));
  // The row's limit wins over the minimum: a row of 80 leaves 40, and the bubble is 40 wide, not
  // 60.
  const int bubbleWidth = std::min(most, std::max(kMinimumBubble, int(text.width()) + 2 * kTextInsetX));
  const int bubbleHeight =
      std::max(kMinimumBubble, int(text.height()) + 2 * kTextInsetY + extraBelowText(bubbleWidth));
  const int x = alignsRight_ ? width - kSideMargin - bubbleWidth : kSideMargin;
  return {x, 0, bubbleWidth, bubbleHeight};
}

int ChatBotBaseTableViewCell::heightForWidth(int width) const { return bubbleFrame(width).height() + kBottomMargin; }

void ChatBotBaseTableViewCell::layoutBubble(const QRect& bubble) {
  containerView_->setGeometry(bubble);
  msgBgView_->setGeometry(0, 0, bubble.width(), bubble.height());
  const int textWidth = std::max(0, bubble.width() - 2 * kTextInsetX);
  messageLabel_->setGeometry(kTextInsetX, kTextInsetY, textWidth, int(messageLabel_->sizeThatFits(textWidth).height()));
  typingAnimationView_->setGeometry((bubble.width() - kTypingSize) / 2, (bubble.height() - kTypingSize) / 2,
                                    kTypingSize, kTypingSize);
}

void ChatBotBaseTableViewCell::resizeEvent(QResizeEvent* e) {
  platform::CollectionViewCell::resizeEvent(e);
  layoutBubble(bubbleFrame(width()));
}

// ---- The three bubbles ---------------------------------------------------------------

ChatBotSendMessageTableViewCell::ChatBotSendMessageTableViewCell(QWidget* parent) : ChatBotBaseTableViewCell(parent) {
  // A virtual call in the base constructor would reach the base's empty version, so this class
  // makes the call itself once the base is built.
  initViews();
}

void ChatBotSendMessageTableViewCell::initViews() {
  ChatBotBaseTableViewCell::initViews();
  alignsRight_ = true;
  msgBgView()->setImage(ChatImages::named(QStringLiteral("sendMsgBg")),
                        QMarginsF(kBubbleCapInset, kBubbleCapInset, kBubbleCapInset, kBubbleCapInset));
}

ChatBotReciveMessageTableViewCell::ChatBotReciveMessageTableViewCell(QWidget* parent)
    : ChatBotBaseTableViewCell(parent) {
  initViews();
}

void ChatBotReciveMessageTableViewCell::initViews() {
  ChatBotBaseTableViewCell::initViews();
  msgBgView()->setImage(ChatImages::named(QStringLiteral("receiveMsgBg")),
                        QMarginsF(kBubbleCapInset, kBubbleCapInset, kBubbleCapInset, kBubbleCapInset));
}

ChatBotGuideMessageTableViewCell::ChatBotGuideMessageTableViewCell(QWidget* parent)
    : ChatBotBaseTableViewCell(parent),
      titles{localized(QStringLiteral("chat_guide_question1")), localized(QStringLiteral("chat_guide_question2")),
             localized(QStringLiteral("chat_guide_question3"))} {
  initViews();
}

void ChatBotGuideMessageTableViewCell::initViews() {
  ChatBotBaseTableViewCell::initViews();
  for (int tag = 0; tag < titles.size(); ++tag) {
    auto* item = new ChatGuideItemView(titles.at(tag), msgBgView());
    new platform::TapGestureRecognizer(item, [this, tag] { handleTapGestureRecognizer(tag); });
    items_.append(item);
  }
  msgBgView()->setImage(ChatImages::named(QStringLiteral("receiveMsgBg")),
                        QMarginsF(kBubbleCapInset, kBubbleCapInset, kBubbleCapInset, kBubbleCapInset));
}

// Sends the question's localized text as shown on the card. The first test matters because calling
// an empty std::function throws.
void ChatBotGuideMessageTableViewCell::handleTapGestureRecognizer(int tag) {
  if (!didSendMsg || tag < 0 || tag >= titles.size()) return;
  didSendMsg(titles.at(tag));
}

// Adds one text inset where the base adds two, as the gap under the text is the kStackTop within
// extraBelowText. A text 44 high with three cards of 45 gives 44 + 20 + 205 = 269.
QRect ChatBotGuideMessageTableViewCell::bubbleFrame(int width) const {
  // The questions take the whole bubble width the row allows.
  const int bubbleWidth = std::max(0, width - 2 * kSideMargin);
  const QSizeF text = messageLabel()->sizeThatFits(std::max(0, bubbleWidth - 2 * kTextInsetX));
  return {kSideMargin, 0, bubbleWidth, int(text.height()) + kTextInsetY + extraBelowText(bubbleWidth)};
}

// Sums the cards at the width they will get, with gaps between them but none after the last: three
// cards of 45 give 20 + (135 + 30) + 20 = 205. The max keeps an empty list from subtracting a gap.
int ChatBotGuideMessageTableViewCell::extraBelowText(int bubbleWidth) const {
  const int cardWidth = std::max(0, bubbleWidth - kStackLeading - kStackTrailing);
  int stack = 0;
  for (const ChatGuideItemView* item : items_) stack += item->heightForWidth(cardWidth);
  stack += kStackSpacing * std::max<int>(0, int(items_.size()) - 1);
  return kStackTop + stack + kStackBottom;
}

void ChatBotGuideMessageTableViewCell::layoutBubble(const QRect& bubble) {
  ChatBotBaseTableViewCell::layoutBubble(bubble);
  const int cardWidth = std::max(0, bubble.width() - kStackLeading - kStackTrailing);
  // QRect::bottom() is the last row inside the rectangle, hence the + 1. A label at 20 and 44 high
  // puts cards of 45 at 84, 144 and 204; the last ends at 249, and kStackBottom completes the 269
  // of bubbleFrame.
  int y = messageLabel()->geometry().bottom() + 1 + kStackTop;
  for (ChatGuideItemView* item : std::as_const(items_)) {
    const int h = item->heightForWidth(cardWidth);
    item->setGeometry(kStackLeading, y, cardWidth, h);
    y += h + kStackSpacing;
  }
}

// ---- ChatGuideItemView -----------------------------------------------------------------

namespace {
constexpr int kCardTop = 14, kCardBottom = 11, kCardSide = 15;
}

ChatGuideItemView::ChatGuideItemView(const QString& title, QWidget* parent) : QWidget(parent), title(title) {
  setUp();
}

void ChatGuideItemView::setUp() {
  titleLabel_ = new platform::TextLabel(this);
  titleLabel_->setFont(Theme::font(Theme::kMedium, 16));
  titleLabel_->setTextColor(Theme::textColor(0.6));
  titleLabel_->setText(title);
  imageView_ = new platform::ImageView(this);
  imageView_->setImage(ChatImages::named(QStringLiteral("rightArrow")));
}

// Three side margins come off: left of the text, between text and arrow, and right of the arrow.
// resizeEvent repeats this sum and must stay equal to it, or the text would wrap differently from
// the height measured here.
int ChatGuideItemView::heightForWidth(int width) const {
  const int arrow = imageView_->sizeHint().width();
  const int labelWidth = std::max(0, width - kCardSide - kCardSide - arrow - kCardSide);
  return kCardTop + int(titleLabel_->sizeThatFits(labelWidth).height()) + kCardBottom;
}

void ChatGuideItemView::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  const QSize arrow = imageView_->sizeHint();
  const int labelWidth = std::max(0, width() - kCardSide - kCardSide - arrow.width() - kCardSide);
  titleLabel_->setGeometry(kCardSide, kCardTop, labelWidth, std::max(0, height() - kCardTop - kCardBottom));
  imageView_->setGeometry(width() - kCardSide - arrow.width(), (height() - arrow.height()) / 2, arrow.width(),
                          arrow.height());
}

void ChatGuideItemView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(Theme::textColor(0.31), 1));
  p.setBrush(Theme::background());
  // The pen is 1 wide and centred on its path, so half a pixel inward keeps the whole outline
  // inside the widget.
  p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
}

// ---- ChatBotHeaderView -----------------------------------------------------------------

ChatBotHeaderView::ChatBotHeaderView(QWidget* parent) : QWidget(parent) {
  titleLabel_ = new platform::TextLabel(this);
  titleLabel_->setFont(Theme::font(Theme::kMedium, 18));
  titleLabel_->setTextColor(Theme::textColor(0.6));
  titleLabel_->setLineSpacing(0.2 * 18);
  titleLabel_->setNumberOfLines(2);
  titleLabel_->setText(localized(QStringLiteral("chat_welcome")));
}

void ChatBotHeaderView::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  const int w = std::max(0, width() - 20 - 80);
  // The label gets at least 50 in height, more if the text needs it; the header's own height isn't
  // touched here and has to be set from outside.
  titleLabel_->setGeometry(20, 10, w, std::max(50, int(titleLabel_->sizeThatFits(w).height())));
}
