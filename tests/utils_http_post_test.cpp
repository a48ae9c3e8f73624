// UtilsHttp.post against the local service: what reaches the service, and what the
// callback gets back for each kind of answer.
#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QTcpServer>

#include "BuildSettings.h"
#include "envelope/Envelope.h"
#include "support/ServiceHarness.h"
#include "support/ProgramEnvironment.h"

namespace {

using localservice::Operation;
using localservice::Reply;

// Follows one exchange in both directions: the parameters leave sealed and are opened by the
// service, and the content handed back is already opened, so it parses as JSON directly.
TEST(UtilsHttpPost, SendsTheEnvelopeWithItsHeadersAndGetsTheOpenedReply) {
  ServiceHarness h;
  ASSERT_TRUE(h.started);
  const QString params = QStringLiteral(R"({"version":1,"type":0,"hour":9})");
  const HttpResponse r = postAndWait(h.url("/i0/Y29t"), params);

  EXPECT_EQ(r.statusCode, 200);
  EXPECT_TRUE(r.isSuccess);
  EXPECT_FALSE(r.error.has_value());
  const QJsonObject config = QJsonDocument::fromJson(r.content.toUtf8()).object();
  EXPECT_TRUE(config.contains("mediation"));
  EXPECT_TRUE(config.contains("server_time"));

  const auto requests = h.service.requests(Operation::Configuration);
  ASSERT_EQ(requests.size(), 1);
  const auto& sent = requests.first();
  EXPECT_EQ(sent.method, QByteArray("POST"));
  EXPECT_EQ(sent.header("Content-Type"), QByteArray("application/json"));
  // The length is that of the sealed body as sent, not of the shorter text in params.
  EXPECT_EQ(sent.header("Content-Length"), QByteArray::number(sent.body.size()));
  EXPECT_TRUE(sent.wasEnvelope);
  EXPECT_TRUE(sent.opened);
  // Compared as text, so the parameters must arrive unchanged, down to the order of their keys.
  EXPECT_EQ(sent.openedBody, params);
}

TEST(UtilsHttpPost, EveryKindOfAnswerReachesTheCallbackOnceOnTheMainThread) {
  ServiceHarness h;
  ASSERT_TRUE(h.started);
  // A port nobody listens on: bind one, note it, close it.
  quint16 deadPort = 0;
  {
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    deadPort = probe.serverPort();
  }
  // Sealed with the server's public key, while replies to the program are opened with the app's
  // private key. The envelope is well formed but cannot be opened on this side.
  const QString foreign = QString::fromUtf8(sealEnvelope(R"({"code":1})", TestKeys::server().publicPem));

  struct Case {
    const char* name;
    std::optional<Reply> reply;  // none: nobody listens
    int status;
    bool success;
    QString content;
    bool error;
  };
  // isSuccess follows the status alone: a 200 whose body is not UTF-8 or cannot be opened still
  // counts as success, with empty content. An error is set only where no status came back, and the
  // status is then 0.
  const Case cases[] = {
      {"sealed 200", Reply::code(1).sealedReply(), 200, true, R"({"code":1})", false},
      {"plain 200", Reply::code(1).plain(), 200, true, R"({"code":1})", false},
      {"sealed 500", Reply::object({{"code", 5}}, 500).sealedReply(), 500, false, R"({"code":5})", false},
      {"plain 404", Reply::raw(R"({"code": 404, "msg": "gone"})", 404), 404, false,
       R"({"code": 404, "msg": "gone"})", false},
      {"empty 200", Reply::empty(), 200, true, "", false},
      {"not UTF-8", Reply::raw("\xff\xfe\xfd"), 200, true, "", false},
      {"HTML page", Reply::raw("<html>busy</html>", 503), 503, false, "<html>busy</html>", false},
      {"sealed for another key", Reply::raw(foreign.toUtf8()), 200, true, "", false},
      {"connection cut off", Reply::cutOff(), 0, false, "", true},
      {"nobody listens", std::nullopt, 0, false, "", true},
  };
  // Kept until the end so that late callbacks are still counted. One is added per case in order,
  // so outcomes[i] belongs to cases[i].
  std::vector<std::shared_ptr<PostOutcome>> outcomes;
  for (const Case& c : cases) {
    // Each case gets its own operation path so the scripts cannot cross.
    if (c.reply) {
      h.service.scriptNext(Operation::LogUpload, *c.reply);
      outcomes.push_back(postAsync(h.url("/i1/x"), "{}"));
      // Waiting here keeps one request under way at a time. The cases share one operation, so the
      // reply scripted for one could otherwise be taken by another.
      ASSERT_TRUE(QTest::qWaitFor([&] { return outcomes.back()->calls > 0; }, 15000));
    } else {
      outcomes.push_back(postAsync(QStringLiteral("http://127.0.0.1:%1/i1/x").arg(deadPort), "{}"));
      ASSERT_TRUE(QTest::qWaitFor([&] { return outcomes.back()->calls > 0; }, 15000));
    }
  }
  QTest::qWait(100);  // a second callback would have arrived by now
  for (size_t i = 0; i < outcomes.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.name);
    const PostOutcome& o = *outcomes[i];
    EXPECT_EQ(o.calls, 1);
    EXPECT_TRUE(o.onMainThread);
    EXPECT_EQ(o.response.statusCode, c.status);
    EXPECT_EQ(o.response.isSuccess, c.success);
    EXPECT_EQ(o.response.content, c.content);
    EXPECT_EQ(o.response.error.has_value(), c.error);
  }
}

TEST(UtilsHttpPost, TheServiceUrlSettingSendsServerAddressesToTheLocalService) {
  ServiceHarness h;
  ASSERT_TRUE(h.started);
  // The configured address is the real service domain, so the request can reach the local service
  // only through the environment setting below. The keys must be the test pair for both sides to
  // open each other's envelopes.
  UtilsLogic::setInitConfig(InitCofnig{BuildSettings::kServiceDomain, TestKeys::server().publicPem,
                                       TestKeys::app().privatePem});
  // The lambda limits the redirect to this one call. The address is built and the reply awaited
  // while the variable is set, and the guard ends before the checks run.
  const HttpResponse r = [&] {
    const ScopedEnvironment redirect("PELLORA_SERVICE_URL", h.service.baseUrl().toUtf8());
    return postAndWait(UtilsLogic::serverUrl(0), "{}");
  }();
  EXPECT_EQ(r.statusCode, 200);
  EXPECT_TRUE(QJsonDocument::fromJson(r.content.toUtf8()).object().contains("config"));
  const auto sent = h.service.requests(Operation::Configuration);
  ASSERT_EQ(sent.size(), 1);
  // Only the server part of the address is replaced; the path with the app id arrives as
  // serverUrl(0) built it.
  EXPECT_EQ(sent.first().path, "/i0/" + UtilsLogic::appId());
}

}  // namespace
