#include "platform/ui/Window.h"

#include <QApplication>
#include <QEvent>
#include <QIcon>
#include <QPixmap>
#include <QPalette>
#include <QResizeEvent>
#include <QWindowStateChangeEvent>

#include "platform/foundation/Bundle.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/LaunchPaint.h"
#include "platform/ui/ImageAssets.h"
#include "platform/ui/Application.h"
#include "platform/ui/PresentationController.h"
#include "platform/ui/ViewController.h"

namespace platform {
namespace {

QList<Window*>& registry() {
  static QList<Window*> windows;
  return windows;
}

QPointer<Window>& keySlot() {
  static QPointer<Window> key;
  return key;
}

}  // namespace

Window::Window(QWidget* parent) : QWidget(parent) {
  // One point of the phone is one logical pixel of the desktop.
  resize(DeviceProfile::current().pointSize);
  QPalette p = palette();
  p.setColor(QPalette::Window, Qt::black);
  setPalette(p);
  setAutoFillBackground(true);
  registry().append(this);
  // The desktop names the window and shows its icon where the phone shows the application's
  // name and icon: those of the information file. The icon is drawn once the launch has
  // its first picture.
  setWindowTitle(Bundle::main().displayName());
  LaunchPaint::afterFirstPaint(this, [this] {
    const QString icon = Bundle::main().infoValue(QStringLiteral("CFBundleIconName")).toString();
    if (!icon.isEmpty()) setWindowIcon(QIcon(QPixmap::fromImage(imageNamed(icon))));
  });
}

Window::~Window() {
  registry().removeAll(this);
  // The screens go first, while this window is still whole.
  if (ViewController* root = root_) {
    root_ = nullptr;
    delete root;
  }
}

void Window::setRootViewController(ViewController* vc) {
  if (vc == root_) return;
  ViewController* old = root_;
  const bool visible = isVisible();
  root_ = vc;
  if (vc) {
    // The window owns its root, which is how the root (and what it holds or presents)
    // finds the window.
    vc->removeFromParentViewController();
    vc->setParent(this);
    QWidget* v = vc->view();
    v->setParent(this);
    v->setGeometry(rect());
    v->lower();
    v->show();
    if (visible) vc->beginAppearance(true, false);
  }
  if (old) {
    if (visible) old->beginAppearance(false, false);
    if (QWidget* v = old->viewIfLoaded()) v->hide();
    for (ViewController* p = old->presentedViewController(); p; p = p->presentedViewController())
      if (QWidget* v = p->viewIfLoaded()) v->hide();
    old->endAppearance();
    old->deleteLater();
  }
  if (vc && visible) vc->endAppearance();
}

void Window::makeKeyAndVisible() {
  keySlot() = this;
  show();
  raise();
  activateWindow();
}

void Window::resignFocus() { setFocus(Qt::OtherFocusReason); }

bool Window::focusNextPrevChild(bool next) {
  // Qt hands the focus of a widget being hidden (a screen dismissed or popped, a sheet that
  // closes) on to the next control of the tab chain, where a text field takes it with its
  // text selected for the next key to replace. A phone moves the focus only where the user
  // puts it: the focus goes nowhere. Tab and Backtab still move it from a visible control.
  QWidget* focus = QApplication::focusWidget();
  if (focus && focus != this && !focus->isVisible() && focus->window() == this) {
    resignFocus();
    return true;
  }
  return QWidget::focusNextPrevChild(next);
}

bool Window::isKeyWindow() const { return keySlot() == this; }

QMargins Window::safeAreaInsets() const { return DeviceProfile::current().safeArea; }

QList<Window*> Window::windows() { return registry(); }

Window* Window::keyWindow() { return keySlot().data(); }

void Window::layoutScreens() {
  if (!root_) return;
  if (QWidget* v = root_->viewIfLoaded()) v->setGeometry(rect());
  // Presented screens keep their place; one still sliding in or out is left to its slide.
  for (ViewController* p = root_->presentedViewController(); p; p = p->presentedViewController()) {
    if (PresentationController* pc = p->presentationController(); pc && pc->containerView()) {
      // Its presentation controller places it within the container, which covers the window.
      pc->containerView()->setGeometry(rect());
      continue;
    }
    QWidget* v = p->viewIfLoaded();
    if (v && !p->isBeingPresented() && !p->isBeingDismissed())
      v->setGeometry(ViewController::presentedFrame(this, p->modalPresentationStyle()));
  }
}

bool Window::speaksForApplication() const {
  return Application::shared() && (isKeyWindow() || !keyWindow());
}

void Window::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  layoutScreens();
}

void Window::changeEvent(QEvent* e) {
  QWidget::changeEvent(e);
  if (e->type() == QEvent::ActivationChange && isActiveWindow()) {
    // Activated with no shown control to give the focus back to (none had it, or the one
    // that had it is hidden or gone), Qt would give it to the first field of the tab chain.
    QWidget* remembered = focusWidget();
    if (!remembered || !remembered->isVisible()) resignFocus();
  }
  if (!speaksForApplication()) return;
  Application* app = Application::shared();
  if (e->type() == QEvent::WindowStateChange) {
    const bool wasMinimized = static_cast<QWindowStateChangeEvent*>(e)->oldState() & Qt::WindowMinimized;
    const bool minimized = windowState() & Qt::WindowMinimized;
    if (minimized && !wasMinimized) {
      app->enterBackground();
    } else if (!minimized && wasMinimized) {
      app->enterForeground();
      app->becomeActive();
    }
  } else if (e->type() == QEvent::ActivationChange) {
    if (isActiveWindow()) {
      if (!isMinimized()) app->becomeActive();
    } else {
      app->resignActive();
    }
  }
}

void Window::hideEvent(QHideEvent* e) {
  QWidget::hideEvent(e);
  if (speaksForApplication()) Application::shared()->enterBackground();
}

void Window::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  if (root_) {
    root_->beginAppearance(true, false);
    root_->endAppearance();
  }
  if (speaksForApplication() && !isMinimized() &&
      Application::shared()->applicationState() == Application::State::Background) {
    Application::shared()->enterForeground();
    Application::shared()->becomeActive();
  }
}

}  // namespace platform
