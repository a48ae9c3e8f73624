#pragma once
// One row of the template screen's tips: its number, the tip's text, and a wrong and a
// right example head, each with its small badge. Made in code only, with its number.

#include <QLabel>
#include <QWidget>

namespace platform {
class ImageView;
}

class TipItemView : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kHeight = 48;

  // `index` is 1 to 5: it picks the text "text_tipN" and the heads "tip_N_wrong"/"tip_N_right".
  explicit TipItemView(int index, QWidget* parent = nullptr);

  int index() const { return index_; }
  QLabel* tvIndex() const { return tvIndex_; }
  QLabel* tvInfo() const { return tvInfo_; }
  platform::ImageView* ivWrong() const { return ivWrong_; }
  platform::ImageView* ivRight() const { return ivRight_; }
  platform::ImageView* ivHeadWrong() const { return ivHeadWrong_; }
  platform::ImageView* ivHeadRight() const { return ivHeadRight_; }

  QSize sizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent* e) override;
  void paintEvent(QPaintEvent* e) override;

 private:
  void layoutContent();

  int index_;
  QLabel* tvIndex_;
  QLabel* tvInfo_;
  platform::ImageView* ivWrong_;
  platform::ImageView* ivRight_;
  platform::ImageView* ivHeadWrong_;
  platform::ImageView* ivHeadRight_;
};
