#pragma once
// An alert: a screen presented over the current one that fades in over a dimmed
// backdrop, with a title, an optional message and actions in the order they were added.
// A tap on an action dismisses the alert and, once it is gone, runs that action's handler;
// the first tap answers the alert and every later tap is ignored, so a double tap cannot
// run a handler twice.
//
//   auto* alert = new AlertController(title, message);
//   alert->addAction({localized("cancel"), AlertActionStyle::Cancel});
//   alert->addAction({localized("go_to_settings"), AlertActionStyle::Default, [] { ... }});
//   screen->present(alert, true);

#include <QList>
#include <QString>

#include <functional>

#include "platform/ui/AlertView.h"
#include "platform/ui/ViewController.h"

namespace platform {

struct AlertAction {
  QString title;
  AlertActionStyle style = AlertActionStyle::Default;
  std::function<void()> handler;  // optional
};

class AlertController : public ViewController {
  Q_OBJECT
 public:
  explicit AlertController(const QString& title, const QString& message = QString(), QObject* parent = nullptr);

  void addAction(AlertAction action);
  const QList<AlertAction>& actions() const { return actions_; }
  QString message() const { return message_; }

  // Presses action `index` as a tap on its button does. False when there is no such action
  // or the alert was already answered.
  bool pressAction(int index);
  bool isAnswered() const { return answered_; }
  // The button of action `index` (loads the view).
  QAbstractButton* actionButton(int index);

 protected:
  void loadView() override;

 private:
  AlertView* alertView() const;
  QString message_;
  QList<AlertAction> actions_;
  bool answered_ = false;
};

}  // namespace platform
