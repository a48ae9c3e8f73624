#pragma once
// The rounded box of the feedback screen's e-mail field. Return closes the keyboard.

#include "platform/ui/TextField.h"

class EmailView : public QWidget, public platform::TextFieldDelegate {
  Q_OBJECT
 public:
  explicit EmailView(QWidget* parent = nullptr);
  platform::TextField* emailText() const { return emailText_; }

  bool textFieldShouldReturn(platform::TextField* field) override;

 protected:
  void paintEvent(QPaintEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  platform::TextField* emailText_ = nullptr;
};
