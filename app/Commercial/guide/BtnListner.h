#pragma once
// How the guide's pages report their continue actions to the guide controller.

#include <QString>

class BtnListner {
 public:
  virtual ~BtnListner() = default;
  // `type`: "manual" for a tap, "auto" for an automatic continue; `isEnd`: the action ends
  // the guide (the carousel's) rather than the welcome page.
  virtual void onBtnClick(const QString& type, bool isEnd) = 0;
};
