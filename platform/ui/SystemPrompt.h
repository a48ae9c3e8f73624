#pragma once
// The platform's own prompts (access to photos, to the camera): an alert drawn over the
// key window, above every screen of the application and outside its presentation stack,
// so the application can still present and dismiss while one is up. Without a window the
// prompt is a phone-sized window of its own. Main thread only.

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

#include "platform/ui/AlertView.h"

namespace platform {

class SystemPrompt : public QObject {
  Q_OBJECT
 public:
  struct Button {
    QString title;
    AlertActionStyle style = AlertActionStyle::Default;
  };

  // Shows a prompt; `answer` runs once with the index of the button pressed, then the
  // prompt fades out and goes away. A prompt whose window closes unanswered answers -1.
  static SystemPrompt* show(const QString& title, const QString& message, const QList<Button>& buttons,
                            std::function<void(int)> answer);
  // The prompts on screen, oldest first.
  static QList<SystemPrompt*> visiblePrompts();

  // Presses button `index` as a tap does; false when out of range or already answered.
  bool press(int index);
  AlertView* view() const { return view_; }
  QString title() const;

 private:
  SystemPrompt(const QString& title, const QString& message, const QList<Button>& buttons,
               std::function<void(int)> answer);
  ~SystemPrompt() override;
  QPointer<AlertView> view_;
  std::function<void(int)> answer_;
  bool answered_ = false;
};

}  // namespace platform
