/*
 * Puts up a two-button alert on the topmost screen and turns the answer into log events. The
 * positive answer also runs a callback supplied by the caller, and markShownAndRequestReview can
 * serve as that callback: it stores a flag, then asks for the store's review. showRateAlert does
 * not look at the flag, so it presents whether or not the flag is set.
 */
#include "Common/Utils/UtilsScore.h"

#include <QPointer>

#include "Core/Localized.h"
#include "Core/UtilsLog.h"
#include "Core/UtilsWindow.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/services/StoreReview.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Window.h"

namespace UtilsScore {

namespace {

void presentRateAlert(const std::function<void()>& followUp) {
  platform::Window* window = currentWindow();
  platform::ViewController* root = window ? window->rootViewController() : nullptr;
  if (!root) return;
  platform::ViewController* top = topViewController(root);
  auto* alert = new platform::AlertController(localized(QStringLiteral("score_alert_title")));
  alert->addAction({localized(QStringLiteral("score_alert_no")), platform::AlertActionStyle::Default,
                    [] { UtilsLog::log(QStringLiteral("rate_dislike"), QStringLiteral("click")); }});
  // The callback is held by value, so it stays valid after this function's reference argument has
  // gone.
  alert->addAction({localized(QStringLiteral("score_alert_yes")), platform::AlertActionStyle::Default, [followUp] {
                      UtilsLog::log(QStringLiteral("rate_like"), QStringLiteral("click"));
                      if (followUp) followUp();
                    }});
  // The guarded pointer turns null if the alert is deleted during present, so the test below never
  // touches a dead object.
  QPointer<platform::AlertController> shown(alert);
  top->present(alert, true);
  // Counted only when it really went up: a screen already presenting refuses it.
  if (shown && shown->presentingViewController()) UtilsLog::log(QStringLiteral("rate"), QStringLiteral("show"));
}

}  // namespace

void showRateAlert(std::function<void()> followUp) {
  platform::Dispatch::mainOrNow([followUp = std::move(followUp)] { presentRateAlert(followUp); });
}

void markShownAndRequestReview() {
  platform::UserDefaults& defaults = platform::UserDefaults::standard();
  defaults.set(kHasShowScoreDialog, true);
  // Written out before the review is requested, so the flag does not depend on what comes of that
  // request.
  defaults.synchronize();
  platform::StoreReview::shared().requestReview();
}

}  // namespace UtilsScore
