/*
 * Runs the consent questions in sequence and starts the mediation service according to the
 * outcome. start() asks for the consent information, onConsentInfoUpdated() presents a form if one
 * is required, and onConsentFormDone() reads the result. An error in either step goes to
 * onError(). Both of these endings go on to the tracking question, whose answer decides whether
 * the advertising identifier is read and stored.
 */
#include "QN/UMPMgr.h"

#include "Core/DebugLog.h"
#include "Core/UtilsLog.h"
#include "Core/UtilsWindow.h"
#include "QN/QNMediationMgr.h"
#include "platform/foundation/Scheduler.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/services/Analytics.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

namespace {
qint64 nowMs() { return platform::Scheduler::shared().wallClockMs(); }
}  // namespace

UMPMgr& UMPMgr::shared() {
  static auto* mgr = new UMPMgr;
  return *mgr;
}

UMPMgr::UMPMgr(QNMediationMgr* mediation) : mediation_(mediation) {}

// Resolved at each use rather than in the constructor, so a shared manager replaced later is the
// one called.
QNMediationMgr& UMPMgr::mediation() const { return mediation_ ? *mediation_ : QNMediationMgr::shared(); }

void UMPMgr::start() {
  const platform::Consent::RequestParameters parameters;
  // Set before the request, so the time in logEnd() includes it: a start at 1000 and an end at
  // 3500 log 2500 ms.
  startTime = nowMs();
  UtilsLog::log("ump", "start", {});
  platform::Consent::shared().requestInfoUpdate(
      parameters, this, [this](const std::optional<platform::Consent::Error>& e) { onConsentInfoUpdated(e); });
}

void UMPMgr::onConsentInfoUpdated(const std::optional<platform::Consent::Error>& error) {
  if (error) return onError(*error);
  platform::Window* window = currentWindow();
  platform::ViewController* root = window ? window->rootViewController() : nullptr;
  // Without a screen to show a form over, the run ends here.
  if (!root) return;
  platform::Consent::shared().loadAndPresentIfRequired(
      topViewController(root), this, [this](const std::optional<platform::Consent::Error>& e) { onConsentFormDone(e); });
}

void UMPMgr::onConsentFormDone(const std::optional<platform::Consent::Error>& error) {
  if (error) return onError(*error);
  const bool canRequestAds = platform::Consent::shared().canRequestAds();
  // Success here means the flow ended without an error; it is logged as true even when ads may not
  // be requested.
  logEnd(true, QStringLiteral("get result:") + (canRequestAds ? QStringLiteral("true") : QStringLiteral("false")),
         canRequestAds);
  if (canRequestAds) mediation().initSdk();
  // Asked whatever the consent result, and only after the form is done, so the two prompts do not
  // compete for the screen.
  requestTrackingIfNeeded();
}

// The mediation service is started even though consent could not be settled; initSdk() returns at
// once if it is already initialised.
void UMPMgr::onError(const platform::Consent::Error& error) {
  mediation().initSdk();
  requestTrackingIfNeeded();
  logEnd(false, error.localizedDescription, false);
  debugLog(QStringLiteral("Error: ") + error.localizedDescription);
}

void UMPMgr::requestTrackingIfNeeded() {
  platform::TrackingAuthorization& tracking = platform::TrackingAuthorization::shared();
  // With any other status there is nothing left to ask. An authorisation given earlier also
  // returns here, so the identifier is stored only in the run where the user answers.
  if (tracking.status() != platform::TrackingAuthorization::Status::NotDetermined) return;
  UtilsLog::log("att", "request", {});
  tracking.requestAuthorization(this, [this](platform::TrackingAuthorization::Status s) { onTrackingAuthorization(s); });
}

void UMPMgr::onTrackingAuthorization(platform::TrackingAuthorization::Status status) {
  // Logged before the status is tested, so refusals are recorded too.
  UtilsLog::log("att", QStringLiteral("result_%1").arg(int(status)), {});
  if (status != platform::TrackingAuthorization::Status::Authorized) return;
  platform::SocialEvents::shared().setAdvertiserTrackingEnabled(true);
  const QString idfa = platform::TrackingAuthorization::shared().advertisingIdentifier();
  UtilsLog::log("att", "authorized", {{"idfa", idfa}});
  debugLog(QStringLiteral("idfa:") + idfa);
  platform::UserDefaults::standard().set(QStringLiteral("idfa"), idfa);
}

void UMPMgr::logEnd(bool success, const QString& reason, bool canRequestAds) {
  UtilsLog::log("ump", "end",
                {{"success", success}, {"reason", reason}, {"canRequestAd", canRequestAds}, {"time", nowMs() - startTime}});
}
