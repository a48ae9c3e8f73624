// The consent flow: every consent outcome against every tracking state, with the events it
// writes, whether it starts the mediation service, the stored advertising identifier and
// the social network's tracking switch; the run that ends without a screen; and the
// consent form the user answers.
#include <gtest/gtest.h>

#include <QPushButton>

#include "QN/QNMediationMgr.h"
#include "QN/UMPMgr.h"
#include "platform/foundation/Scheduler.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/services/Analytics.h"
#include "platform/services/Consent.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "support/ConfigTestSupport.h"

namespace {

using platform::Consent;
using Tracking = platform::TrackingAuthorization;

// Replaces the start of the mediation service with a counter. The manager under test gets it by
// pointer, so the tests can tell whether and how often a start was asked for.
struct CountingMediation : QNMediationMgr {
  void initSdk() override { ++starts; }
  int starts = 0;
};

// Time is virtual, so delays are exact and cost no real waiting. The clock is declared first: it
// exists before the window and the mediation and outlives them.
class ConsentFlow : public ::testing::Test {
 protected:
  void SetUp() override {
    window.setRootViewController(new platform::ViewController);
    window.makeKeyAndVisible();
  }
  // Consent, tracking, social and stored identifier state is shared and survives a loop pass.
  // SetUp does not clear it, so each test calls this before it scripts a case.
  void reset() {
    Consent::shared().resetForTesting();
    // Each scripted step takes 50 ms. A run that stops at the information update ends at 50, and
    // one that goes on to the form step ends at 100, as the table's times show.
    Consent::shared().script().delayMs = 50;
    Tracking::shared().resetForTesting();
    platform::SocialEvents::shared().resetForTesting();
    platform::UserDefaults::standard().remove("idfa");
    mediation.starts = 0;
  }
  platform::ScopedVirtualTime time;
  platform::Window window;
  CountingMediation mediation;
};

TEST_F(ConsentFlow, EveryConsentOutcomeAgainstEveryTrackingState) {
  enum class Step { InfoError, FormError, NotRequired, Accepted, Declined };
  // Both error rows expect a start although ads cannot be requested; only a declined consent
  // expects none.
  struct ConsentCase {
    const char* name;
    Step step;
    bool success;
    QString reason;
    bool canRequestAd;
    int starts;
    qint64 time;
  } consents[] = {
      {"info error", Step::InfoError, false, "The consent information could not be updated.", false, 1, 50},
      {"form error", Step::FormError, false, "The consent form could not be loaded.", false, 1, 100},
      {"not required", Step::NotRequired, true, "get result:true", true, 1, 100},
      {"accepted", Step::Accepted, true, "get result:true", true, 1, 100},
      {"declined", Step::Declined, true, "get result:false", false, 0, 100},
  };
  // The answer matters only when the preset is undetermined. The other rows script Authorized all
  // the same, which shows that it is not applied without a question.
  struct TrackingCase {
    const char* name;
    Tracking::Status preset;
    Tracking::Status answer;
  } trackings[] = {
      {"0->3", Tracking::Status::NotDetermined, Tracking::Status::Authorized},
      {"0->2", Tracking::Status::NotDetermined, Tracking::Status::Denied},
      {"preset 1", Tracking::Status::Restricted, Tracking::Status::Authorized},
      {"preset 2", Tracking::Status::Denied, Tracking::Status::Authorized},
      {"preset 3", Tracking::Status::Authorized, Tracking::Status::Authorized},
  };
  for (const ConsentCase& c : consents) {
    for (const TrackingCase& t : trackings) {
      SCOPED_TRACE(std::string(c.name) + " / " + t.name);
      reset();
      Consent::Script& script = Consent::shared().script();
      if (c.step == Step::InfoError) script.infoUpdateError = Consent::Error{1, c.reason};
      // A form error needs a required form, or loading would never be tried. An information error
      // ends the run before this setting matters.
      script.formRequired = c.step == Step::FormError || c.step == Step::Accepted || c.step == Step::Declined;
      if (c.step == Step::FormError) script.formError = Consent::Error{2, c.reason};
      script.answer = c.step == Step::Declined ? Consent::FormAnswer::Decline : Consent::FormAnswer::Accept;
      Tracking::shared().setStatusForTesting(t.preset);
      Tracking::shared().setAnswerForTesting(t.answer);

      EventLogRecorder events;
      UMPMgr ump(&mediation);
      ump.start();
      time.scheduler.advance(1'000);

      const bool asked = t.preset == Tracking::Status::NotDetermined;
      // An authorization that was already there does not count: in the "preset 3" row nothing is
      // asked, so no identifier is stored and the social switch stays off.
      const bool authorised = asked && t.answer == Tracking::Status::Authorized;
      // The tracking question comes before the end event after an error and behind it after a
      // success. "accepted / 0->3" gives ump/start, ump/end, att/request, att/result_3,
      // att/authorized.
      QStringList expected{"ump/start"};
      if (!c.success && asked) expected << "att/request";
      expected << "ump/end";
      if (c.success && asked) expected << "att/request";
      if (asked) expected << QStringLiteral("att/result_%1").arg(int(t.answer));
      if (authorised) expected << "att/authorized";
      EXPECT_EQ(events.namesOf({"ump", "att"}), expected);

      const auto end = events.named("ump", "end");
      ASSERT_EQ(end.size(), 1u);
      EXPECT_EQ(end[0].params, (QVariantMap{{"success", c.success},
                                            {"reason", c.reason},
                                            {"canRequestAd", c.canRequestAd},
                                            {"time", c.time}}));
      EXPECT_EQ(mediation.starts, c.starts);
      // The form step is entered even when no form is required; only the information error keeps
      // the run from reaching it.
      EXPECT_EQ(Consent::shared().calls().filter("loadAndPresentIfRequired").size(),
                c.step == Step::InfoError ? 0 : 1);
      const QString idfa = platform::UserDefaults::standard().stringForKey("idfa");
      EXPECT_EQ(platform::SocialEvents::shared().isAdvertiserTrackingEnabled(), authorised);
      if (authorised) {
        // 36 characters is the length of a UUID in text form: 32 hexadecimal digits and four
        // hyphens.
        EXPECT_EQ(idfa.size(), 36);
        EXPECT_NE(idfa, "00000000-0000-0000-0000-000000000000");
        EXPECT_EQ(idfa, Tracking::shared().advertisingIdentifier());  // stable for the install
        EXPECT_EQ(events.named("att", "authorized")[0].params, (QVariantMap{{"idfa", idfa}}));
      } else {
        EXPECT_TRUE(idfa.isNull());
      }
    }
  }
}

TEST_F(ConsentFlow, WithoutAScreenTheRunEndsAfterTheUpdate) {
  reset();
  // The controller from SetUp is taken away before the start, so the flow finds nothing to present
  // on and writes no end event.
  window.setRootViewController(nullptr);
  EventLogRecorder events;
  UMPMgr ump(&mediation);
  ump.start();
  time.scheduler.advance(1'000);
  EXPECT_EQ(events.namesOf({"ump", "att"}), QStringList{"ump/start"});
  EXPECT_EQ(mediation.starts, 0);
  EXPECT_EQ(Tracking::shared().calls(), QStringList{});
}

TEST_F(ConsentFlow, TheUserAnswersTheConsentForm) {
  for (const bool accept : {true, false}) {
    SCOPED_TRACE(accept ? "accept" : "decline");
    reset();
    Consent::shared().script().formRequired = true;  // the user answers
    // A settled tracking state keeps the tracking question out of this test.
    Tracking::shared().setStatusForTesting(Tracking::Status::Denied);
    EventLogRecorder events;
    UMPMgr ump(&mediation);
    ump.start();
    time.scheduler.advance(1'000);
    // The button exists only once the form is on screen, so the clock has to advance past the
    // scripted delays before this lookup.
    auto* button = window.findChild<QPushButton*>(accept ? "consentAcceptButton" : "consentDeclineButton");
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(events.named("ump", "end").empty());  // waiting for the user
    button->click();
    // Advancing by zero runs the work that is due now without moving the clock.
    time.scheduler.advance(0);
    const auto end = events.named("ump", "end");
    ASSERT_EQ(end.size(), 1u);
    EXPECT_EQ(end[0].params.value("canRequestAd"), accept);
    EXPECT_EQ(mediation.starts, accept ? 1 : 0);
    EXPECT_EQ(Consent::shared().canRequestAds(), accept);
  }
}

}  // namespace
