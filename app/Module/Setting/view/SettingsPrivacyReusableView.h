#pragma once
// The foot of the settings list: the terms-of-use and privacy-policy buttons and the
// version, side by side, centred, 20 points above the bottom. The screen gives the two
// page buttons their actions each time it hands the view out.

#include "platform/ui/CollectionViewCell.h"

namespace platform {
class Button;
}

class SettingsPrivacyReusableView : public platform::CollectionReusableView {
  Q_OBJECT
 public:
  static constexpr int kSpacing = 24;
  static constexpr int kBottom = 20;

  explicit SettingsPrivacyReusableView(QWidget* parent = nullptr);

  platform::Button* termsButton() const { return termsButton_; }
  platform::Button* privacyButton() const { return privacyButton_; }
  platform::Button* versionButton() const { return versionButton_; }
  QWidget* stackView() const { return stackView_; }

 protected:
  void resizeEvent(QResizeEvent* e) override;

 private:
  platform::Button* termsButton_ = nullptr;
  platform::Button* privacyButton_ = nullptr;
  platform::Button* versionButton_ = nullptr;
  QWidget* stackView_ = nullptr;
};
