/*
 * Turns the events of a generation job into navigation on the screen that started it. Depending on
 * the policy, the result screen is pushed when the job is created, holding a stand-by picture, or
 * only when the picture arrives. A guarded pointer links the two events, so a result screen that
 * has been destroyed in between is simply skipped.
 */
#include "Module/Custom/GenerationResultDelegate.h"

#include "Common/Extension/UIViewControllerExtension.h"
#include "Core/Localized.h"
#include "Module/Custom/GenerationResultViewController.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Toast.h"

GenerationResultViewController* GenerationResultDelegate::resultVC() const { return resultVC_.data(); }

// A cross-cast: this class has no screen base itself, so the screen is found through the complete
// object at run time.
platform::ViewController* GenerationResultDelegate::flowScreen() {
  auto* screen = dynamic_cast<platform::ViewController*>(this);
  Q_ASSERT_X(screen, "GenerationResultDelegate", "a flow is a screen");
  return screen;
}

void GenerationResultDelegate::jobCreated(const JobPolicy& policy, const QImage& standBy) {
  // Forgets the previous job's screen first, so that a failure of the new job cannot pop it.
  resultVC_ = nullptr;
  if (policy.resultScreen != JobPolicy::ResultScreen::AtCreation) return;
  platform::NavigationController* nav = flowScreen()->navigationController();
  if (standBy.isNull() || !nav) return;
  auto* vc = new GenerationResultViewController(standBy, policy.size, policy.bean);
  vc->type = policy.resultType;
  resultVC_ = vc;
  nav->pushViewController(vc, true);
}

void GenerationResultDelegate::jobEnded(const JobPolicy& policy, const JobPoller::Outcome& outcome) {
  platform::ViewController* screen = flowScreen();
  using Kind = JobPoller::Outcome::Kind;
  switch (outcome.kind) {
    case Kind::Picture:
      showResult(policy, outcome.picture, outcome.file);
      return;
    case Kind::SwapLimit:
      showSwapLimitAlert(screen);
      return;
    case Kind::Failure:
    case Kind::TimedOut: {
      // Popped before the toast, which is put on the flow's own view underneath.
      popResult();
      const std::optional<QString> message =
          outcome.kind == Kind::TimedOut ? std::optional<QString>(localized("request_timed_out")) : outcome.message;
      // A failure that carries no message ends silently, while a timeout has its fixed text.
      if (message) platform::Toast::makeToast(screen->view(), *message);
      return;
    }
  }
}

void GenerationResultDelegate::popResult() {
  GenerationResultViewController* vc = resultVC_.data();
  resultVC_ = nullptr;
  platform::NavigationController* nav = vc ? vc->navigationController() : nullptr;
  if (!nav) return;
  const QList<platform::ViewController*> stack = nav->viewControllers();
  const qsizetype at = stack.indexOf(vc);
  // An absent screen gives -1 and the root gives 0; neither has a screen below to return to. With
  // the result at index 2, the target is the screen at index 1.
  if (at > 0) nav->popToViewController(stack[at - 1], true);
}

void GenerationResultDelegate::showResult(const JobPolicy& policy, const QImage& picture,
                                          const std::optional<QString>& file) {
  if (policy.resultScreen == JobPolicy::ResultScreen::AtCreation) {
    // Shown since creation: the result takes the stand-by picture's place.
    if (GenerationResultViewController* vc = resultVC_.data()) vc->prepareImage(picture, std::nullopt);
    return;
  }
  auto* vc = new GenerationResultViewController(picture, policy.size, policy.bean);
  vc->type = policy.resultType;
  std::optional<QUrl> animated;
  if (policy.animatedPictureFromDownload && file) animated = QUrl::fromLocalFile(*file);
  // Prepared even when there is no stack to show it on: the history keeps the result.
  vc->prepareImage(picture, animated);
  if (platform::NavigationController* nav = flowScreen()->navigationController()) {
    resultVC_ = vc;
    nav->pushViewController(vc, true);
  } else {
    delete vc;
  }
}
