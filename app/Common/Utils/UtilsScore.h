#pragma once
// The application's own rating prompt. A positive answer runs the caller's follow-up:
// usually markShownAndRequestReview, which remembers the answer and asks the store for its
// review prompt.

#include <QString>

#include <functional>

inline const QString kHasShowScoreDialog = QStringLiteral("has_show_score_dialog");

namespace UtilsScore {

// Shows the prompt ("score_alert_title", no message; "score_alert_no", "score_alert_yes")
// on the top screen of the current window, on the main thread (at once when called there,
// else queued). "rate"/"show" is logged as it is presented; with no window or no root
// screen nothing is shown or logged. "score_alert_no" logs "rate_dislike"/"click";
// "score_alert_yes" logs "rate_like"/"click", then runs `followUp`. An answer counts once.
void showRateAlert(std::function<void()> followUp = {});

// The standard follow-up: "has_show_score_dialog" becomes true and is written at once, then
// the store's in-app review is requested.
void markShownAndRequestReview();

}  // namespace UtilsScore
