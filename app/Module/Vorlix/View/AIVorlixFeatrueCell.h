#pragma once
// The card of a tool the application runs: the "hot" badge, the tool's name and a "try
// now" hint on the left, the looping demo on the right. The hint takes no touches, so a
// tap anywhere on the card selects its row.

#include "Module/Vorlix/View/VorlixCardCell.h"

class OutlineButton;

class AIVorlixFeatrueCell : public VorlixCardCell {
  Q_OBJECT
 public:
  explicit AIVorlixFeatrueCell(QWidget* parent = nullptr);

  OutlineButton* tryNowButton() const { return tryNowButton_; }

  // Shows `tool` and asks for its demo.
  void configure(const VorlixTool& tool);

 protected:
  void layoutColumn(const QRect& card) override;

 private:
  OutlineButton* tryNowButton_ = nullptr;
};
