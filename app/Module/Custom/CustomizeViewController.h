#pragma once
// The custom face swap's entry page: a muted demo clip that loops over the top of the
// screen and fades into black above the try-now button, the page title and the settings
// button. The clip pauses while the application is in the background.

#include <memory>

#include "Common/Controller/ZTBaseViewController.h"

class QLabel;
namespace platform {
class Button;
class VideoPlayer;
class VideoPlayerView;
}  // namespace platform

class CustomizeViewController : public ZTBaseViewController {
  Q_OBJECT
 public:
  static constexpr int kMaskHeight = 50;

  explicit CustomizeViewController(QObject* parent = nullptr);
  ~CustomizeViewController() override;

  bool showsBackgroundImage() const override { return false; }

  // Made (and started, muted) on first use.
  platform::VideoPlayer* avPlayer();
  platform::VideoPlayerView* playerLayer();

  void onSettings();
  void onConfirm();
  void onBackground();
  void onForeground();
  void onPlayEnd();

  QLabel* titleLabel() const { return titleLabel_; }
  platform::Button* settingsButton() const { return settingsButton_; }
  platform::Button* confirmButton() const { return confirmButton_; }
  QWidget* maskView() const { return maskView_; }

 protected:
  void viewDidLoad() override;
  void viewDidLayoutSubviews() override;

 private:
  std::unique_ptr<platform::VideoPlayer> avPlayer_;
  platform::VideoPlayerView* playerLayer_ = nullptr;
  QLabel* titleLabel_ = nullptr;
  platform::Button* settingsButton_ = nullptr;
  platform::Button* confirmButton_ = nullptr;
  QWidget* maskView_ = nullptr;
};
