#pragma once
// The profile card of the settings list: avatar, account title, the gender box (a tap
// opens the gender picker, wired by the screen) and the occupation field. The occupation
// holds at most 20 user-perceived characters, the composition not counted; each end of
// editing stores it ("occupation") and logs "settings_occupation"/"input".

#include <QString>

#include "platform/ui/CollectionViewCell.h"
#include "platform/ui/TextField.h"

class QLabel;

namespace platform {
class ImageView;
}

// A text field whose text stops short of its right-hand icon.
class PaddedTextField : public platform::TextField {
  Q_OBJECT
 public:
  explicit PaddedTextField(QWidget* parent = nullptr);
  QMargins padding() const { return padding_; }

 private:
  QMargins padding_{16, 0, 40, 0};  // left, top, right, bottom
};

class SettingHeadCell : public platform::CollectionViewCell, public platform::TextFieldDelegate {
  Q_OBJECT
 public:
  static constexpr int kOccupationLimit = 20;
  static inline const QString kOccupationKey = QStringLiteral("occupation");

  explicit SettingHeadCell(QWidget* parent = nullptr);

  platform::ImageView* ivAvatar() const { return ivAvatar_; }
  platform::ImageView* ivStar() const { return ivStar_; }
  QLabel* tvAccount() const { return tvAccount_; }
  QLabel* tvGender() const { return tvGender_; }
  QWidget* vGender() const { return vGender_; }
  PaddedTextField* etOccupation() const { return etOccupation_; }

  // The occupation field's delegate.
  bool shouldChangeCharactersIn(platform::TextField* field, platform::TextRange range,
                                const QString& replacement) override;
  bool textFieldShouldReturn(platform::TextField* field) override;
  void textFieldDidEndEditing(platform::TextField* field) override;

 protected:
  void paintEvent(QPaintEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  static void storeOccupation(const QString& text);
  platform::ImageView* ivAvatar_ = nullptr;
  platform::ImageView* ivStar_ = nullptr;
  QLabel* tvAccount_ = nullptr;
  QLabel* tvGender_ = nullptr;
  QWidget* vGender_ = nullptr;
  PaddedTextField* etOccupation_ = nullptr;
  platform::ImageView* genderMark_ = nullptr;
  platform::ImageView* editMark_ = nullptr;
};
