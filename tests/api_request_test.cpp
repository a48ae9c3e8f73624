// The job service's endpoint table and request layer, against a scripted loopback server.
#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QTemporaryDir>
#include <QThread>

#include "API/API.h"
#include "API/ArtTaskResult.h"
#include "API/ArtTemplatesData.h"
#include "API/VorlixTools.h"
#include "BuildSettings.h"
#include "Core/UtilsHttp.h"
#include "envelope/Envelope.h"
#include "platform/foundation/UserDefaults.h"
#include "support/ScopedShared.h"
#include "support/ScriptedHttpServer.h"
#include "support/TestKeys.h"

namespace {

TEST(ApiTable, AddressesOfTheEndpointsAndPages) {
  const QString base = QStringLiteral("https://i4.") + QString::fromUtf8(BuildSettings::kServiceDomain);
  const QString id = UtilsLogic::appId();
  ASSERT_FALSE(id.isEmpty());
  struct Case {
    API api;
    QString address;
  };
  const Case cases[] = {
      {API::privacy, QString::fromUtf8(BuildSettings::kPrivacyUrl)},
      {API::service, QString::fromUtf8(BuildSettings::kTermsUrl)},
      {API::task_create, base + "/i4/lensora/create_job/" + id},
      {API::task_info, base + "/i4/lensora/task_info/" + id},
      {API::art_list, base + "/i4/lensora/art_templates/" + id},
      {API::chatBot, base + "/i4/aichat_question_stream/" + id},
      {API::vorlix_tools, base + "/i4/lensora/vorlix_tools/" + id},
  };
  ASSERT_EQ(API::allCases().size(), 7);
  for (qsizetype i = 0; i < 7; ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.address.toStdString());
    EXPECT_EQ(API::allCases()[i], c.api);  // table order
    EXPECT_EQ(c.api.rawValue(), c.address);
    ASSERT_TRUE(API::fromRawValue(c.address));
    EXPECT_EQ(*API::fromRawValue(c.address), c.api);
    EXPECT_EQ(qHash(c.api), qHash(c.address));
  }
  EXPECT_FALSE(API::fromRawValue(base + "/i4/lensora/task_info/"));
  EXPECT_FALSE(API::fromRawValue(QString()));
}

TEST(ApiTable, JobOptionsTravelAsTheirTexts) {
  EXPECT_EQ(API::rawValue(API::TaskCreateType::faceSwap), "face-swap");
  EXPECT_EQ(API::rawValue(API::TaskCreateType::aiBaby), "ai-baby");
  EXPECT_EQ(API::rawValue(API::TaskCreateType::ageChanger), "ai-ageify");
  EXPECT_EQ(API::rawValue(API::TaskCreateGender::boy), "boy");
  EXPECT_EQ(API::rawValue(API::TaskCreateGender::girl), "girl");
  EXPECT_EQ(API::rawValue(API::TaskCreateGender::suprise), "suprise");
  EXPECT_EQ(API::taskCreateType("ai-ageify"), API::TaskCreateType::ageChanger);
  EXPECT_EQ(API::taskCreateGender("suprise"), API::TaskCreateGender::suprise);
  EXPECT_FALSE(API::taskCreateType("ai-age"));
  EXPECT_FALSE(API::taskCreateGender("surprise"));
}

TEST(ApiTable, LanguageIsTheLocalesLanguageCodeAndEnglishForABareLocale) {
  const struct {
    const char* locale;
    const char* language;
  } cases[] = {{"C", "en"}, {"POSIX", "en"}, {"en_US", "en"}, {"pt_BR", "pt"}, {"zh_Hans_CN", "zh"}, {"de", "de"}};
  const QLocale saved;
  for (const auto& c : cases) {
    QLocale::setDefault(QLocale(QString::fromLatin1(c.locale)));
    EXPECT_EQ(API::requestLanguage(), QString::fromLatin1(c.language)) << c.locale;
  }
  QLocale::setDefault(saved);
}

// A fresh user-defaults file, the test keys, and a scripted server the service
// addresses lead to.
class ApiRequest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::UserDefaults::resetStandardForTesting(dir_.filePath("defaults.json"));
    TestKeys::installAppKeys();
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
  }
  void TearDown() override {
    QLocale::setDefault(QLocale::c());
    platform::UserDefaults::resetStandardForTesting();
  }

  struct Outcome {
    int calls = 0;
    bool success = false;
    std::optional<ArtTaskResult> data;
    QString message;
    bool onMainThread = true;
  };

  // Runs one status query and waits for its outcome (and a moment longer, for a stray
  // second callback).
  Outcome statusQuery(const QVariantMap& param = {{"task_id", "t1"}}) {
    Outcome out;
    bool returned = false;
    API::postBean<ArtTaskResult>(API::task_info, param, false,
                                 [&](bool ok, std::optional<ArtTaskResult> data, const QString& message) {
                                   ++out.calls;
                                   out.onMainThread = out.onMainThread && QThread::currentThread() == qApp->thread() &&
                                                      returned;
                                   out.success = ok;
                                   out.data = std::move(data);
                                   out.message = message;
                                 });
    returned = true;
    processEventsUntil([&] { return out.calls > 0; }, 10000);
    processEventsUntil([] { return false; }, 50);
    return out;
  }

  static QString stored() { return API::cachedReply(API::task_info); }

  QTemporaryDir dir_;
  ScriptedHttpServer server_;
};

constexpr const char* kPrevious = R"({"code":1,"data":{"task_status":0}})";
constexpr const char* kDone = R"({"code":1,"data":{"task_status":1,"file_url":"https://x.example/r.png"}})";

TEST_F(ApiRequest, OutcomesOfTheStatusQuery) {
  ScriptedHttpServer::Redirect redirect(server_);
  const QString url = API(API::task_info).rawValue();
  const QByteArray sealed = sealEnvelope(QString::fromLatin1(kDone), TestKeys::app().publicPem);
  const QByteArray wrongKey = sealEnvelope(QString::fromLatin1(kDone), TestKeys::server().publicPem);
  struct Case {
    const char* what;
    int status;
    QByteArray body;
    bool success;
    QString message;
    bool storesIt;  // the opened reply replaces the stored one
  };
  const Case cases[] = {
      {"code 1 with data", 200, kDone, true, "", true},
      {"sealed reply", 200, sealed, true, "", true},
      {"code 1 with data under HTTP 500", 500, kDone, true, "", true},
      {"code 1 without data", 200, R"({"code":1})", false, "data is nil", false},
      {"code 1 with null data", 200, R"({"code":1,"data":null})", false, "data is nil", false},
      {"another code", 200, R"({"code":7001})", false, "code:7001", false},
      {"no code", 200, R"({"data":{"task_status":1}})", false, "code:-1", false},
      {"quoted code", 200, R"({"code":"1","data":{"task_status":1}})", false, "decode fail", false},
      {"garbage", 200, "<html>502 Bad Gateway</html>", false, "decode fail", false},
      {"HTTP 500 with garbage", 500, "Internal Server Error", false, "decode fail", false},
      {"HTTP 500 without a body", 500, "", false, "", false},
      {"envelope that does not open", 200, wrongKey, false, "", false},
      {"bytes that are not UTF-8", 200, QByteArray("{\"code\":1,\xff}"), false,
       "response:" + url + " is nil", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    platform::UserDefaults::standard().set(url, QString::fromLatin1(kPrevious));
    server_.setReply({c.status, c.body});
    const Outcome out = statusQuery();
    EXPECT_EQ(out.calls, 1);
    EXPECT_TRUE(out.onMainThread);
    EXPECT_EQ(out.success, c.success);
    EXPECT_EQ(out.message, c.message);
    EXPECT_EQ(out.data.has_value(), c.success);
    if (c.success) {
      EXPECT_EQ(out.data->task_status, 1);
      EXPECT_EQ(out.data->file_url, QStringLiteral("https://x.example/r.png"));
    }
    EXPECT_EQ(stored(), QString::fromLatin1(c.storesIt ? kDone : kPrevious));
  }
}

TEST_F(ApiRequest, NoServerGivesTheTransportErrorAndKeepsTheCache) {
  QTcpServer closed;
  ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
  const quint16 port = closed.serverPort();
  closed.close();
  ScriptedHttpServer::Redirect redirect(QStringLiteral("http://127.0.0.1:%1").arg(port));
  platform::UserDefaults::standard().set(API(API::task_info).rawValue(), QString::fromLatin1(kPrevious));
  const Outcome out = statusQuery();
  EXPECT_EQ(out.calls, 1);
  EXPECT_TRUE(out.onMainThread);
  EXPECT_FALSE(out.success);
  EXPECT_EQ(out.message, QStringLiteral("Could not connect to the server."));
  EXPECT_EQ(stored(), QString::fromLatin1(kPrevious));
}

TEST_F(ApiRequest, SendsTheEnvelopedFieldsWithTheLocalesLanguage) {
  ScriptedHttpServer::Redirect redirect(server_);
  server_.setReply({200, kDone});
  statusQuery({{"task_id", "t9"}, {"api_type", "ai-baby"}, {"language", "xx"}});
  ASSERT_EQ(server_.requests().size(), 1);
  const ScriptedHttpServer::Request& r = server_.requests().first();
  EXPECT_EQ(r.method, "POST");
  EXPECT_EQ(QString::fromLatin1(r.path), "/i4/lensora/task_info/" + UtilsLogic::appId());
  EXPECT_EQ(r.headers.value("content-type"), "application/json");
  ASSERT_TRUE(isEnvelope(QString::fromUtf8(r.body)));
  const QJsonObject sent =
      QJsonDocument::fromJson(openEnvelope(QString::fromUtf8(r.body), TestKeys::server().privatePem).toUtf8()).object();
  EXPECT_EQ(sent, QJsonObject({{"task_id", "t9"}, {"api_type", "ai-baby"}, {"language", "pt"}}));
}

TEST_F(ApiRequest, CachedReplyComesFirstThenTheFreshOne) {
  ScriptedHttpServer::Redirect redirect(server_);
  const QString url = API(API::vorlix_tools).rawValue();
  platform::UserDefaults::standard().set(url, R"({"code":1,"data":{"lists":[{"id":"old","name":"Old","demo":"d"}]}})");
  server_.setReply({200, R"({"code":1,"data":{"lists":[{"id":"new","name":"New","demo":"d"}]}})"});
  QStringList seen;
  bool returned = false;
  API::postBean<VorlixTools>(API::vorlix_tools, {}, true,
                             [&](bool ok, std::optional<VorlixTools> data, const QString& message) {
                               seen << QStringLiteral("%1 %2 %3 %4")
                                           .arg(returned ? "later" : "at-once", ok ? "ok" : "fail",
                                                data ? data->lists.value(0).id : "-", message);
                             });
  returned = true;
  ASSERT_EQ(seen, QStringList{"at-once ok old "});
  ASSERT_TRUE(processEventsUntil([&] { return seen.size() == 2; }));
  EXPECT_EQ(seen.value(1), "later ok new ");
  EXPECT_TRUE(API::cachedReply(API::vorlix_tools).contains("\"new\""));
  // A failed refresh leaves the last good list for the next cached delivery.
  server_.setReply({200, R"({"code":1,"data":{"lists":[{"id":"bad","name":"Bad"}]}})"});
  seen.clear();
  returned = false;
  API::postBean<VorlixTools>(API::vorlix_tools, {}, true,
                             [&](bool ok, std::optional<VorlixTools> data, const QString& message) {
                               seen << QStringLiteral("%1 %2 %3 %4")
                                           .arg(returned ? "later" : "at-once", ok ? "ok" : "fail",
                                                data ? data->lists.value(0).id : "-", message);
                             });
  returned = true;
  ASSERT_TRUE(processEventsUntil([&] { return seen.size() == 2; }));
  EXPECT_EQ(seen, (QStringList{"at-once ok new ", "later fail - decode fail"}));
}

TEST_F(ApiRequest, FirstCachedCallWithNothingStoredDeliversOnce) {
  ScriptedHttpServer::Redirect redirect(server_);
  server_.setReply({200, R"({"code":1,"data":{"lists":[]}})"});
  int calls = 0;
  bool lastOk = false;
  API::postBean<ArtTemplatesData>(API::art_list, {}, true,
                                  [&](bool ok, std::optional<ArtTemplatesData>, const QString&) {
                                    ++calls;
                                    lastOk = ok;
                                  });
  EXPECT_EQ(calls, 0);
  ASSERT_TRUE(processEventsUntil([&] { return calls > 0; }));
  processEventsUntil([] { return false; }, 50);
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(lastOk);
}

TEST_F(ApiRequest, AddressThatDoesNotParseFailsAtOnce) {
  QStringList seen;
  API::post(QStringLiteral("http://exa mple.com/%zz"), {}, [&](bool ok, const QString& text) {
    seen << QString::number(ok) + " " + text;
  });
  EXPECT_EQ(seen, QStringList{"0 url is nil"});
  API::post(QString(), {}, [&](bool ok, const QString& text) { seen << QString::number(ok) + " " + text; });
  EXPECT_EQ(seen.size(), 2);
}

TEST_F(ApiRequest, ParametersThatAreNotJSONEndInAFailureWithoutSending) {
  ScriptedHttpServer::Redirect redirect(server_);
  server_.setReply({200, kDone});
  const Outcome out = statusQuery({{"task_id", QVariant::fromValue(QDateTime::currentDateTime())}});
  EXPECT_EQ(out.calls, 1);
  EXPECT_TRUE(out.onMainThread);
  EXPECT_FALSE(out.success);
  EXPECT_EQ(out.message, QStringLiteral("Unknown error"));
  EXPECT_TRUE(server_.requests().isEmpty());
}

TEST_F(ApiRequest, TrafficLinesCarryTheTag) {
  ScriptedHttpServer::Redirect redirect(server_);
  server_.setReply({200, kDone});
  QStringList lines;
  setDebugSinkForTesting([&](const QString& line) { lines << line; });
  statusQuery();
  setDebugSinkForTesting({});
  const QString url = API(API::task_info).rawValue();
  const auto has = [&](const QString& part) {
    return std::any_of(lines.begin(), lines.end(), [&](const QString& l) { return l.contains(part); });
  };
  EXPECT_TRUE(has("ZTHttp request:" + url));
  EXPECT_TRUE(has("ZTHttp responseOrigin:" + QString::fromLatin1(kDone)));
  EXPECT_TRUE(has("ZTHttp responseString:" + url + " " + QString::fromLatin1(kDone)));
}

}  // namespace
