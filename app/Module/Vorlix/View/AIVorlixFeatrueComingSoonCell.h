#pragma once
// The card of a tool still to come: the looping demo on the left, and on the right the
// "coming soon" badge, the tool's name and the vote control. A vote plays a short
// animation on the control's status picture, during which the control takes no touches;
// a tap on a voted card withdraws the vote at once.

#include <functional>

#include "Module/Vorlix/View/VorlixCardCell.h"

class OutlineButton;
class SpeedProgressView;
namespace platform {
class ImageView;
class VectorAnimationView;
}  // namespace platform

class AIVorlixFeatrueComingSoonCell : public VorlixCardCell {
  Q_OBJECT
 public:
  explicit AIVorlixFeatrueComingSoonCell(QWidget* parent = nullptr);

  // The user has voted for this tool (set by the screen at each configuration, flipped by
  // the card on each vote tap).
  bool isSpeed = false;
  // Set by the screen: called with the card's tool when the vote control is tapped.
  std::function<void(const VorlixTool&)> speedHandler;

  OutlineButton* speedUpButton() const { return speedUpButton_; }
  SpeedProgressView* progressView() const { return progressView_; }
  QLabel* speedLabel() const { return speedLabel_; }
  platform::ImageView* statusImageView() const { return statusImageView_; }
  platform::VectorAnimationView* speedAnimationView() const { return speedAnimationView_; }

  // Shows `tool` with its vote state and asks for its demo.
  void configure(const VorlixTool& tool, bool isSpeed);
  // The vote control's action.
  void onSpeed();
  // The vote animation has played: the control takes touches again.
  void speedAnimationDidFinish();

  void prepareForReuse() override;

 protected:
  void layoutColumn(const QRect& card) override;

 private:
  // The voted or not-voted look.
  void applySpeedLook();
  void playSpeedAnimation();

  OutlineButton* speedUpButton_ = nullptr;
  SpeedProgressView* progressView_ = nullptr;
  QLabel* speedLabel_ = nullptr;
  platform::ImageView* statusImageView_ = nullptr;
  platform::VectorAnimationView* speedAnimationView_ = nullptr;
};

// The vote control's bar: a share of its width filled with the accent at 30 %, its ends
// following the control's rounding.
class SpeedProgressView : public QWidget {
  Q_OBJECT
 public:
  explicit SpeedProgressView(QWidget* parent = nullptr);
  qreal progress() const { return progress_; }
  void setProgress(qreal progress);
  // The rounding of the control it lies in.
  void setClipRadius(qreal radius);

 protected:
  void paintEvent(QPaintEvent* e) override;

 private:
  qreal progress_ = 0;
  qreal radius_ = 0;
};
