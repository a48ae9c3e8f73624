#pragma once
// The no-network notice of the first-run guide: a rounded, translucent box near the top
// with its text, wrapped when it does not fit on one line.

#include <QWidget>

class QLabel;

class NetWorkView : public QWidget {
  Q_OBJECT
 public:
  explicit NetWorkView(QWidget* parent = nullptr);
  // Where the box lies, from the view's top. It reaches below the 100 points the guide gives
  // the notice, which a phone draws anyway (views do not clip what they hold); here a view
  // is cut at its edges, so the guide makes the notice tall enough for the box.
  static constexpr int kBoxTop = 63;
  static constexpr int kBoxHeight = 56;
  static constexpr int kBoxBottom = kBoxTop + kBoxHeight;
  QLabel* tvText() const { return tvText_; }
  QWidget* box() const { return box_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void layoutText();

  QWidget* box_ = nullptr;
  QLabel* tvText_ = nullptr;
};
