#pragma once
// The chat's input bar: a one-line text view with a placeholder and a send button. It
// decides when a question may go, hands the text to its delegate and clears itself.
//
// The text that counts is the committed text: what the document holds. Text an input
// method is still composing stays out of the document until it is committed, so it
// neither enables the button nor is sent. Return and Enter are the send key: they run
// the send step, put the keyboard away and are never inserted; pasted text may hold line
// feeds.

#include <QWidget>

#include "platform/ui/WeakDelegate.h"

class QLabel;
class ZTTextView;

namespace platform {
class Button;
}

class ChatEditViewDelegate : public platform::DelegateTarget {
 public:
  virtual void editViewDidSend(const QString& text) = 0;
};

class ChatEditView : public QWidget {
  Q_OBJECT
 public:
  explicit ChatEditView(QWidget* parent = nullptr);

  platform::WeakDelegate<ChatEditViewDelegate> delegate;
  // Sending is allowed; the chat screen turns it off while an answer comes in.
  bool isEnabled = true;

  ZTTextView* textView() const { return textView_; }
  QLabel* placeholderLabel() const { return placeholderLabel_; }
  platform::Button* sendButton() const { return sendButton_; }

  // The document's text: what the user has committed.
  QString committedText() const;

  // The send step (the send button's action).
  void onSend();

  QSize sizeHint() const override;

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override;
  void paintEvent(QPaintEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  void textDidChange();
  void layoutViews();

  ZTTextView* textView_ = nullptr;
  QLabel* placeholderLabel_ = nullptr;
  platform::Button* sendButton_ = nullptr;
};
