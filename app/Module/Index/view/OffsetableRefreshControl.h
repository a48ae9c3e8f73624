#pragma once
// The home feed's pull-to-refresh control: placed `offset` points lower than a plain one
// would be (the status bar's height, taken when it is made), so that over a list whose top
// runs under the status bar its spinner shows below it. Reading the frame gives the frame
// as it was applied, moved.

#include "platform/ui/RefreshControl.h"

class OffsetableRefreshControl : public platform::RefreshControl {
  Q_OBJECT
 public:
  explicit OffsetableRefreshControl(QWidget* parent = nullptr);

  qreal offset() const { return offset_; }
  // Moves the control at once by the change.
  void setOffset(qreal offset);

  void setFrame(const QRectF& frame) override;

 private:
  qreal offset_;
  QRectF given_;  // the frame as the scroll view gave it
};
