/*
 * Keeps an alert's actions and turns the first press into a dismissal followed by that action's
 * handler. Actions and buttons are appended in the same order, so one index serves both.
 */
#include "platform/ui/AlertController.h"

namespace platform {

AlertController::AlertController(const QString& title, const QString& message, QObject* parent)
    : ViewController(parent), message_(message) {
  setTitle(title);
  setModalPresentationStyle(ModalPresentationStyle::OverFullScreen);
  setModalTransitionStyle(ModalTransitionStyle::CrossDissolve);
}

void AlertController::addAction(AlertAction action) {
  actions_.append(action);
  // Before the view is loaded the action is only stored, and loadView() makes its button later.
  if (AlertView* v = alertView()) v->addButton(action.title, action.style);
}

AlertView* AlertController::alertView() const { return qobject_cast<AlertView*>(viewIfLoaded()); }

void AlertController::loadView() {
  auto* v = new AlertView(title(), message_);
  for (const AlertAction& a : actions_) v->addButton(a.title, a.style);
  connect(v, &AlertView::buttonPressed, this, [this](int index) { pressAction(index); });
  setView(v);
}

QAbstractButton* AlertController::actionButton(int index) {
  // Loads the view, without which alertView() would be null.
  view();
  return alertView()->button(index);
}

bool AlertController::pressAction(int index) {
  if (answered_ || index < 0 || index >= actions_.size()) return false;
  answered_ = true;
  if (AlertView* v = alertView()) v->setButtonsEnabled(false);
  // The handler may present another screen from the one beneath: it runs only once the
  // alert is off the screen.
  dismiss(true, [handler = actions_[index].handler] {
    if (handler) handler();
  });
  return true;
}

}  // namespace platform
