#pragma once
// The card the result screen opens when the user dislikes the picture: over a dimmed
// screen, a panel asking for a comment, with a comment box and a submit button. Submit or
// a tap on the dim area closes it and hands the comment (possibly empty) to
// `dismissHandler`, exactly once. The panel rises above the on-screen keyboard while it
// is up.

#include <QLabel>
#include <QPointer>
#include <QWidget>

#include <functional>

#include "Common/Extension/RoundedView.h"
#include "Common/Extension/ZTTextView.h"
#include "platform/ui/Button.h"

namespace platform {
struct Notification;
}  // namespace platform

class PhotoFeedbackPopupView : public QWidget {
  Q_OBJECT
 public:
  static constexpr qint64 kAnimationMs = 300;

  explicit PhotoFeedbackPopupView(QWidget* parent = nullptr);
  ~PhotoFeedbackPopupView() override;

  // How the result screen shows the card: over `view`, filling it, transparent and with
  // the panel at 90 %, then animated in over 0.3 s.
  static PhotoFeedbackPopupView* showIn(QWidget* view, std::function<void(const QString&)> dismissHandler);

  std::function<void(const QString&)> dismissHandler;

  qreal originY() const { return originY_; }
  RoundedView* bgView() const { return bgView_; }
  QLabel* titleLabel() const { return titleLabel_; }
  ZTTextView* textView() const { return textView_; }
  QLabel* placeholderLabel() const { return placeholderLabel_; }
  platform::Button* submiButton() const { return submiButton_; }

  // Hands the comment to the handler (the first time only), fades the card out and
  // removes it.
  void dismiss();
  bool isDismissing() const { return dismissing_; }
  void onSubmit();

  // Keyboard and editing callbacks.
  void keyboardWillShowWithNotification(const platform::Notification& n);
  void keyboardWillHideWithNotification(const platform::Notification& n);
  void textViewDidBeginEditing();
  void textViewDidEndEditing();

 protected:
  void mousePressEvent(QMouseEvent* e) override;
  void paintEvent(QPaintEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void layoutPanel();
  // The panel's frame at its full size, and scaled about its centre as it comes and goes.
  QRect panelFrame(qreal scale = 1) const;
  // Transparent, the panel at 90 %.
  void hiddenState();

  qreal originY_ = 0;
  RoundedView* bgView_ = nullptr;
  QWidget* panelContent_ = nullptr;  // the panel's parts at their own size, centred in it
  QLabel* titleLabel_ = nullptr;
  RoundedView* textBox_ = nullptr;
  ZTTextView* textView_ = nullptr;
  QLabel* placeholderLabel_ = nullptr;
  QWidget* separator_ = nullptr;
  platform::Button* submiButton_ = nullptr;

  QSize panelSize_;
  bool dismissing_ = false;
};
