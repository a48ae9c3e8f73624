// Server addresses, the process settings, and the URL session's local-run redirect.
#include <gtest/gtest.h>

#include "BuildSettings.h"
#include "Core/UtilsHttp.h"
#include "envelope/UtilsEncrypt.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/UrlSession.h"
#include "support/ProgramEnvironment.h"

namespace {

// Checks how server addresses are built and where requests go, working through process-wide state:
// the main bundle's identifier, the configured domain and keys, and one environment variable. The
// scheme is http when the identifier contains lower-case "test" anywhere, even inside
// "latestbuild", and https otherwise, also when there is no identifier. It is computed once and
// kept, so a changed identifier counts only after resetServerSchemeForTesting. The redirect cases
// set their variable for one scope only.
TEST(ServerAddresses, SchemeFollowsTheBundleIdentifierAndTheAppIdIsItsBase64) {
  struct Case {
    const char* bundleId;  // nullptr: the bundle has no identifier
    const char* scheme;
    const char* appId;
  };
  const Case cases[] = {
      {"com.example.test.app", "http://", "Y29tLmV4YW1wbGUudGVzdC5hcHA="},
      {"com.example.Test", "https://", "Y29tLmV4YW1wbGUuVGVzdA=="},
      {"com.pellora.app", "https://", "Y29tLnBlbGxvcmEuYXBw"},
      {"latestbuild", "http://", "bGF0ZXN0YnVpbGQ="},
      {nullptr, "https://", ""},
  };
  UtilsLogic::setInitConfig(InitCofnig{"svc.example", "", ""});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bundleId ? c.bundleId : "(none)");
    platform::Bundle::main().setInfoValueForTesting(
        "CFBundleIdentifier", c.bundleId ? QJsonValue(QString::fromLatin1(c.bundleId)) : QJsonValue(QJsonValue::Undefined));
    // Without this reset the first row's http would still be in force for com.example.Test, which
    // expects https.
    UtilsLogic::resetServerSchemeForTesting();
    const QString s = QString::fromLatin1(c.scheme);
    const QString id = QString::fromLatin1(c.appId);
    EXPECT_EQ(UtilsLogic::serverUrl(0), s + "i0.svc.example/i0/" + id);
    EXPECT_EQ(UtilsLogic::serverUrl(1), s + "i1.svc.example/i1/" + id);
    EXPECT_EQ(UtilsLogic::serverUrl(2), s + "i2.svc.example/i2/" + id);
  }
}

TEST(ServerAddresses, SchemeIsKeptForTheProcessOnceComputed) {
  platform::Bundle::main().setInfoValueForTesting("CFBundleIdentifier", QStringLiteral("com.example.test"));
  UtilsLogic::resetServerSchemeForTesting();
  EXPECT_EQ(UtilsLogic::serverScheme(), QStringLiteral("http://"));
  // Computed afresh, this identifier would give https; with no reset in between, the earlier http
  // has to stand.
  platform::Bundle::main().setInfoValueForTesting("CFBundleIdentifier", QStringLiteral("com.example.app"));
  EXPECT_EQ(UtilsLogic::serverScheme(), QStringLiteral("http://"));
}

TEST(InitConfig, KeepsDomainAndKeysForTheEnvelope) {
  // One call feeds two classes, and three different values would show up a swap of fields.
  UtilsLogic::setInitConfig(InitCofnig{"d.example", "PUBLIC", "PRIVATE"});
  EXPECT_EQ(UtilsLogic::serverDomain(), QStringLiteral("d.example"));
  EXPECT_EQ(UtilsEncrypt::serverPublicKey(), QStringLiteral("PUBLIC"));
  EXPECT_EQ(UtilsEncrypt::appPrivateKey(), QStringLiteral("PRIVATE"));
}

// The match must respect label boundaries: "i0.not" plus the domain ends in the same text but is
// another host, so it stays unchanged. The base's last slash and the path's first become one.
TEST(ServiceRedirect, OnlyTheServiceDomainAndTheProbeGoToTheLocalService) {
  const QString domain = QString::fromUtf8(BuildSettings::kServiceDomain);
  struct Case {
    QString url;
    QString expected;  // with PELLORA_SERVICE_URL=http://127.0.0.1:8765/base/
  };
  const Case cases[] = {
      {"https://i0." + domain + "/i0/Y29t", "http://127.0.0.1:8765/base/i0/Y29t"},
      {"https://i4." + domain + "/i4/lensora/task_info/Y29t?x=1&y=a%20b",
       "http://127.0.0.1:8765/base/i4/lensora/task_info/Y29t?x=1&y=a%20b"},
      {"https://" + domain + "/pictures/a.jpg", "http://127.0.0.1:8765/base/pictures/a.jpg"},
      {QString::fromUtf8(BuildSettings::kProbeUrl), "http://127.0.0.1:8765/base/"},
      {"https://i0.not" + domain + "/i0/x", "https://i0.not" + domain + "/i0/x"},
      {"https://elsewhere.example.org/a", "https://elsewhere.example.org/a"},
  };
  {
    const ScopedEnvironment redirect("PELLORA_SERVICE_URL", "http://127.0.0.1:8765/base/");
    for (const Case& c : cases) {
      SCOPED_TRACE(c.url.toStdString());
      EXPECT_EQ(platform::UrlSession::effectiveUrl(QUrl(c.url)).toString(QUrl::FullyEncoded), c.expected);
    }
  }
  // Outside the scope the same address maps to itself, so the variable is not remembered from
  // earlier calls.
  EXPECT_EQ(platform::UrlSession::effectiveUrl(QUrl(cases[0].url)), QUrl(cases[0].url));
}

}  // namespace
