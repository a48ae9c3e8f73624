#pragma once
// The rows of the chat and the header above them: a bubble cell base with the three
// bubbles (the user's own messages on the right, the assistant's answers on the left with
// the typing animation while an answer is awaited, the greeting on the left with three
// questions to tap), the card of one question, and the welcome header.
//
// A bubble is as wide as its text (never closer than 20 points to the row's far side) and
// the row as high as the bubble plus 25. Message texts are plain text. The text is laid
// out once per change, so an answer that grows piece by piece costs one layout of its own
// text per piece and nothing for the other rows.

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

#include "platform/ui/CollectionViewCell.h"
#include "platform/ui/ImageView.h"

class ChatBotMessageModel;
class QVBoxLayout;

namespace platform {
class TextLabel;
}  // namespace platform

// The picture behind a bubble, stretched with cap insets so that the rounded corners
// keep their size however large the bubble grows.
class ChatBubbleImageView : public platform::ImageView {
  Q_OBJECT
 public:
  using platform::ImageView::ImageView;
  void setImage(const QImage& image, const QMarginsF& capInsets);
  QMarginsF capInsets() const { return capInsets_; }

 protected:
  void paintEvent(QPaintEvent* e) override;

 private:
  QMarginsF capInsets_;
};

class ChatBotBaseTableViewCell : public platform::CollectionViewCell {
  Q_OBJECT
 public:
  explicit ChatBotBaseTableViewCell(QWidget* parent = nullptr);

  std::shared_ptr<ChatBotMessageModel> message;
  QWidget* containerView() const { return containerView_; }
  ChatBubbleImageView* msgBgView() const { return msgBgView_; }
  platform::TextLabel* messageLabel() const { return messageLabel_; }
  platform::ImageView* typingAnimationView() const { return typingAnimationView_; }

  // Shows the message: its text, its colour, and the typing animation while it is an
  // empty answer still loading.
  void configure(const std::shared_ptr<ChatBotMessageModel>& model);

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;

 protected:
  // Each bubble's own build; the base does nothing. Run from the subclass's constructor.
  virtual void initViews();
  // The bubble's frame in a row of `width`, and the row's height.
  virtual QRect bubbleFrame(int width) const;
  // The room the bubble keeps below the text (the guide's questions).
  virtual int extraBelowText(int bubbleWidth) const { Q_UNUSED(bubbleWidth); return 0; }
  virtual void layoutBubble(const QRect& bubble);
  void resizeEvent(QResizeEvent* e) override;
  // Bubbles of this kind stand at the row's right.
  bool alignsRight_ = false;
  static constexpr int kSideMargin = 20;      // between the bubble and the row's edges
  static constexpr int kBottomMargin = 25;    // below the bubble
  static constexpr int kTextInsetX = 15;
  static constexpr int kTextInsetY = 20;
  static constexpr int kMinimumBubble = 60;   // the bubble picture's own size

 private:
  QWidget* containerView_ = nullptr;
  ChatBubbleImageView* msgBgView_ = nullptr;
  platform::TextLabel* messageLabel_ = nullptr;
  platform::ImageView* typingAnimationView_ = nullptr;
};

class ChatBotSendMessageTableViewCell : public ChatBotBaseTableViewCell {
  Q_OBJECT
 public:
  explicit ChatBotSendMessageTableViewCell(QWidget* parent = nullptr);

 protected:
  void initViews() override;
};

class ChatBotReciveMessageTableViewCell : public ChatBotBaseTableViewCell {
  Q_OBJECT
 public:
  explicit ChatBotReciveMessageTableViewCell(QWidget* parent = nullptr);

 protected:
  void initViews() override;
};

class ChatGuideItemView : public QWidget {
  Q_OBJECT
 public:
  explicit ChatGuideItemView(const QString& title, QWidget* parent = nullptr);
  const QString title;
  platform::TextLabel* titleLabel() const { return titleLabel_; }

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;

 protected:
  void paintEvent(QPaintEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  void setUp();
  platform::TextLabel* titleLabel_ = nullptr;
  platform::ImageView* imageView_ = nullptr;
};

class ChatBotGuideMessageTableViewCell : public ChatBotBaseTableViewCell {
  Q_OBJECT
 public:
  explicit ChatBotGuideMessageTableViewCell(QWidget* parent = nullptr);

  // Receives the text of a tapped question; set by the chat screen at every hand-out.
  std::function<void(const QString&)> didSendMsg;
  const QList<QString> titles;
  QList<ChatGuideItemView*> itemViews() const { return items_; }
  // A tap on the question card of `tag`.
  void handleTapGestureRecognizer(int tag);

 protected:
  void initViews() override;
  QRect bubbleFrame(int width) const override;
  int extraBelowText(int bubbleWidth) const override;
  void layoutBubble(const QRect& bubble) override;

 private:
  static constexpr int kStackTop = 20, kStackLeading = 13, kStackTrailing = 17, kStackBottom = 20, kStackSpacing = 15;
  QList<ChatGuideItemView*> items_;
};

class ChatBotHeaderView : public QWidget {
  Q_OBJECT
 public:
  explicit ChatBotHeaderView(QWidget* parent = nullptr);
  platform::TextLabel* titleLabel() const { return titleLabel_; }

 protected:
  void resizeEvent(QResizeEvent* e) override;

 private:
  platform::TextLabel* titleLabel_ = nullptr;
};
