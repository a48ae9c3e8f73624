#pragma once

#include <QPointer>
// The feedback screen: a message of at most 2000 user-perceived characters (a composition
// not counted, Return inserts nothing and closes the keyboard), an optional e-mail address,
// and a submit button enabled while there is text. Submitting logs "feedback"/"send" with
// the message as typed and the address as typed, and closes the screen; the record leaves
// with the next log upload.

#include <QLabel>

#include "Common/Controller/ZTBaseViewController.h"
#include "Module/Setting/view/EmailView.h"
#include "platform/ui/TextView.h"
#include "platform/ui/OwnedUntilParented.h"

class EWTextView;
class EmailView;

namespace platform {
class Button;
}

// The counter: its text drawn over a faint box rounded on two opposite corners.
class FeedbackCountLabel : public QLabel {
  Q_OBJECT
 public:
  using QLabel::QLabel;

 protected:
  void paintEvent(QPaintEvent* e) override;
};

class FeedbackViewController : public ZTBaseViewController, public platform::TextViewDelegate {
  Q_OBJECT
 public:
  static constexpr int kLimit = 2000;

  explicit FeedbackViewController(QObject* parent = nullptr);
  ~FeedbackViewController() override;

  EWTextView* etText();
  platform::Button* btn();
  EmailView* email() const { return email_; }
  QLabel* countLabel();
  platform::Button* titleButton() const { return titleButton_; }

  // The counter's text for `count`: "   " + count + "/", then "2000   ".
  static QString counterText(int count);
  // The count the counter shows.
  int count() const { return count_; }

  void btnClick();

  bool shouldChangeTextIn(platform::TextView* tv, platform::TextRange range, const QString& replacement) override;
  void textViewDidChange(platform::TextView* tv) override;

 protected:
  void viewDidLoad() override;
  void viewDidLayoutSubviews() override;

 private:
  void showCount(int count);
  EWTextView* etText_ = nullptr;
  platform::Button* btn_ = nullptr;
  // Made with the screen and adopted by its view when it loads; guarded because the view can go first
  // (a window torn down with the screen still in its stack).
  platform::OwnedUntilParented<EmailView> email_;  // made with the screen, owned by its view
  QLabel* countLabel_ = nullptr;
  platform::Button* titleButton_ = nullptr;
  int count_ = 0;
};
