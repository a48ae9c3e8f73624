#pragma once
// The platform's settings page of this application, opened through the settings address:
// where the user changes photo and camera access after answering the prompts. It covers
// the key window (or is a window of its own) until its back button closes it. Changes are
// written to the platform's store at once. Main thread only.

#include <QPointer>
#include <QWidget>

class QAbstractButton;
class QButtonGroup;
class QCheckBox;

namespace platform {

enum class AuthorizationStatus;

class SettingsPage : public QWidget {
  Q_OBJECT
 public:
  // Shows the page, or raises the one already open.
  static SettingsPage* open();
  static SettingsPage* current();

  // The photo choices: none (denied), selected photos (limited), full access (authorised).
  QAbstractButton* photoChoice(AuthorizationStatus status) const;
  QCheckBox* cameraSwitch() const { return camera_; }
  QAbstractButton* backButton() const { return back_; }

 private:
  explicit SettingsPage(QWidget* parent);
  void refresh();
  QButtonGroup* photos_ = nullptr;
  QCheckBox* camera_ = nullptr;
  QAbstractButton* back_ = nullptr;
};

}  // namespace platform
