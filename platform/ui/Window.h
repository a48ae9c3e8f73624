#pragma once
// The phone-sized top-level window, sized from the device profile, holding one root
// screen and the stack of screens presented over it.

#include <QMargins>
#include <QPointer>
#include <QWidget>

#include "platform/ui/ViewController.h"

namespace platform {

class Window : public QWidget {
  Q_OBJECT
 public:
  explicit Window(QWidget* parent = nullptr);
  ~Window() override;

  // Takes ownership; the previous root is destroyed.
  void setRootViewController(ViewController* vc);
  ViewController* rootViewController() const { return root_; }
  void makeKeyAndVisible();
  bool isKeyWindow() const;
  QMargins safeAreaInsets() const;

  // Takes the keyboard focus from whatever control has it and gives it to none: the window
  // itself holds it, so the keys a user types reach no field they did not choose.
  void resignFocus();

  // Windows of the application, oldest first, and the key one.
  static QList<Window*> windows();
  static Window* keyWindow();

 protected:
  void resizeEvent(QResizeEvent* e) override;
  void changeEvent(QEvent* e) override;
  void hideEvent(QHideEvent* e) override;
  void showEvent(QShowEvent* e) override;
  bool focusNextPrevChild(bool next) override;

 private:
  void layoutScreens();
  bool speaksForApplication() const;
  QPointer<ViewController> root_;
};

}  // namespace platform
