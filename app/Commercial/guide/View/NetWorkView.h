#pragma once
// The no-network notice of the first-run guide: a rounded, translucent box near the top
// with one line of text.

#include <QWidget>

class QLabel;

class NetWorkView : public QWidget {
  Q_OBJECT
 public:
  explicit NetWorkView(QWidget* parent = nullptr);
  QLabel* tvText() const { return tvText_; }
  QWidget* box() const { return box_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  QWidget* box_ = nullptr;
  QLabel* tvText_ = nullptr;
};
