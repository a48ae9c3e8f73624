#pragma once
// A tap on a view: the left button pressed and released inside it. The view takes the
// presses and releases it recognizes; the action runs on the release. Lives as long as the
// view (it is the view's child).

#include <QObject>
#include <QPointer>

#include <functional>

class QWidget;

namespace platform {

class TapGestureRecognizer : public QObject {
  Q_OBJECT
 public:
  TapGestureRecognizer(QWidget* view, std::function<void()> action);
  QWidget* view() const { return view_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  QPointer<QWidget> view_;
  std::function<void()> action_;
  bool pressed_ = false;
};

}  // namespace platform
