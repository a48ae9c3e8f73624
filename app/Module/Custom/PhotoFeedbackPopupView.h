#pragma once
// The card the result screen opens when the user dislikes the picture: over a dimmed
// screen, a panel asking for a comment, with a comment box and a submit button. Submit or
// a tap on the dim area closes it and hands the comment (possibly empty) to
// `dismissHandler`, exactly once. The panel rises above the on-screen keyboard while it
// is up.

#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QWidget>

#include <functional>

#include "Common/Extension/RoundedView.h"
#include "Common/Extension/ZTTextView.h"
#include "platform/ui/Button.h"

namespace platform {
class ViewAnimation;
struct Notification;
}  // namespace platform

class PhotoFeedbackPopupView : public QWidget {
  Q_OBJECT
 public:
  static constexpr qint64 kAnimationMs = 300;

  explicit PhotoFeedbackPopupView(QWidget* parent = nullptr);
  ~PhotoFeedbackPopupView() override;

  // How the result screen shows the card: over `view`, filling it, faded and with the
  // panel at 90 %, then animated in over 0.3 s.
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

  // The card's look at `progress` of its appearance (1: fully shown).
  void setAppearance(qreal progress);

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
  void movePanelTo(qreal y);

  qreal originY_ = 0;
  RoundedView* bgView_ = nullptr;
  QLabel* titleLabel_ = nullptr;
  RoundedView* textBox_ = nullptr;
  ZTTextView* textView_ = nullptr;
  QLabel* placeholderLabel_ = nullptr;
  QWidget* separator_ = nullptr;
  platform::Button* submiButton_ = nullptr;

  qreal appearance_ = 1;
  QImage panelSnapshot_;  // the panel drawn scaled and faded while the card comes or goes
  QPointer<platform::ViewAnimation> panelMove_;
  bool dismissing_ = false;
};
