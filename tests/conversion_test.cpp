// Install attribution: when the service's conversion data forces a configuration request.
#include <gtest/gtest.h>

#include "BuildSettings.h"
#include "Core/UtilsHttp.h"
#include "Core/UtilsInstall.h"
#include "QN/QNConfigMgr.h"
#include "QN/QNConversionMgr.h"
#include "platform/foundation/Bundle.h"
#include "platform/services/Attribution.h"
#include "support/ConfigTestSupport.h"
#include "support/ServiceHarness.h"

namespace {

// A configuration already marked complete holds back the conversion data of an install
// that is not new, never the first deliveries of a new one.
TEST(Conversion, ACompleteConversionHoldsBackOnlyAnInstallThatIsNotNew) {
  ServiceHarness h;
  ASSERT_TRUE(h.started);
  UtilsLogic::setInitConfig(InitCofnig{QString::fromUtf8(BuildSettings::kServiceDomain), TestKeys::server().publicPem,
                                       TestKeys::app().privatePem});
  qputenv("PELLORA_SERVICE_URL", h.service.baseUrl().toUtf8());
  platform::Bundle::main().setInfoValueForTesting("AttributionDevKey", "dev-key");
  platform::Bundle::main().setInfoValueForTesting("AppleId", "123456");
  QNConversionMgr& conversion = QNConversionMgr::shared();
  conversion.setup();
  QNConfigMgr& config = QNConfigMgr::shared();

  struct Case {
    const char* name;
    int installState;
    bool requested;
  } cases[] = {{"new install", 0, true}, {"ordinary run", 2, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // setInitConfig ran the check for this fresh home (a new install); a second check is
    // an ordinary run of the same build.
    if (c.installState != 0) UtilsInstall::check();
    ASSERT_EQ(installState(), c.installState);
    conversion.mIsConversionComplete = true;
    EventLogRecorder events;
    NotificationRecorder notes(kConfigUpdateNotification);
    platform::Attribution::shared().deliverForTesting(
        platform::Attribution::Outcome::data({{"install_status", "Organic"}}, 0));
    drainMainQueue();
    const auto requests = events.named("config", "request_config");
    ASSERT_EQ(requests.size(), c.requested ? 1u : 0u);
    if (!c.requested) continue;
    EXPECT_EQ(requests[0].params.value("tag").toString(), "conversion");
    EXPECT_TRUE(QTest::qWaitFor([&] { return !notes.posts.empty(); }, 15000));
    EXPECT_FALSE(config.mIsConfigLoading);
  }
  qunsetenv("PELLORA_SERVICE_URL");
}

}  // namespace
