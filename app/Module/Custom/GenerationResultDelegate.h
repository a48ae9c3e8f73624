#pragma once
// What every generation flow's screen does with its job's outcome, as the poll engine hands
// it over: the result screen pushed when the picture arrives (or at creation, holding a
// stand-by picture, for flows that show it from there), its picture replaced by the
// result, or taken back off the stack when the job fails; a failure's message as a toast
// on the flow's screen, the swap limit as its alert. A flow screen derives from it next to
// its screen base.

#include <QImage>
#include <QPointer>

#include "Common/Utils/JobPoller.h"

class GenerationResultViewController;
namespace platform {
class ViewController;
}

class GenerationResultDelegate : public TaskProcessorDelegate {
 public:
  // The result screen pushed for the running or latest job, while it exists.
  GenerationResultViewController* resultVC() const;

  void jobCreated(const JobPolicy& policy, const QImage& standBy) override;
  void jobEnded(const JobPolicy& policy, const JobPoller::Outcome& outcome) override;

 private:
  // The flow's own screen: every class deriving from this one is a screen.
  platform::ViewController* flowScreen();
  void popResult();
  void showResult(const JobPolicy& policy, const QImage& picture, const std::optional<QString>& file);

  QPointer<GenerationResultViewController> resultVC_;
};
