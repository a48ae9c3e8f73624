#pragma once
// The look of an alert: a dimmed backdrop over everything beneath it and a centred card
// with a title, an optional message and a row (two buttons) or a column (one, or three and
// more) of buttons. Shared by the application's alerts and the platform's own prompts.
// Texts are plain text.

#include <QAbstractButton>
#include <QList>
#include <QString>
#include <QWidget>

class QLabel;
class QFrame;

namespace platform {

enum class AlertActionStyle { Default, Cancel, Destructive };

class AlertView : public QWidget {
  Q_OBJECT
 public:
  AlertView(const QString& title, const QString& message, QWidget* parent = nullptr);

  // Buttons keep the index of the order they were added in, whatever their place: as on
  // the phone, a cancel button sits on the left of a row and at the bottom of a column.
  void addButton(const QString& title, AlertActionStyle style);
  int buttonCount() const { return int(buttons_.size()); }
  QAbstractButton* button(int index) const;
  // Turns every button off (an answered alert takes no second tap).
  void setButtonsEnabled(bool enabled);

  QString title() const;
  QString message() const;

 signals:
  void buttonPressed(int index);

 protected:
  void paintEvent(QPaintEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;

 private:
  void relayout();
  QFrame* card_;
  QLabel* title_;
  QLabel* message_;
  QList<QAbstractButton*> buttons_;
  QList<AlertActionStyle> styles_;
};

}  // namespace platform
