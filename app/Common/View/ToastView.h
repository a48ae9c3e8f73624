#pragma once
// The result screen's short message bubble: green bold text on a dark rounded bubble with
// a faint rim, centred in its container. It stays for the given time at full strength,
// then fades out over 0.3 s and is gone. Several may be up at once, the newest on top.

#include <QWidget>

class QLabel;

class ToastView : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kFadeMs = 300;

  explicit ToastView(const QString& message, QWidget* parent = nullptr);

  // Shows `message` (already localised) in `container` for `duration` seconds, then fades
  // it out and removes it. The toast, for those who watch it.
  static ToastView* show(const QString& message, QWidget* container, double duration);

  QLabel* messageLabel() const { return messageLabel_; }
  // 10 for a bubble under 42 points high, else 21.
  static qreal cornerRadius(qreal height);
  qreal opacity() const;

  QSize sizeHint() const override;
  // The bubble's size when at most `maxWidth` wide.
  QSize sizeFor(int maxWidth) const;

 protected:
  void paintEvent(QPaintEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void place();
  void layoutLabel();

  QLabel* messageLabel_;
};
