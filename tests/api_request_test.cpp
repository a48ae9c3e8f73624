// The job service's endpoint table and request layer, against a scripted loopback server.
#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QTcpServer>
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
#include "support/ServiceHarness.h"
#include "support/ServiceRedirect.h"
#include "support/TestKeys.h"

namespace {

using localservice::Operation;
using localservice::Reply;

TEST(ApiTable, AddressesOfTheEndpointsAndPages) {
  const QString base = QStringLiteral("https://i4.") + QString::fromUtf8(BuildSettings::kServiceDomain);
  const QString id = UtilsLogic::appId();
  // With an empty id the task_info address would end in a slash and equal the truncated address
  // that must be rejected at the end of this test, so nothing below would mean much.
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
  // Fatal on purpose: the loop indexes both the table and allCases() up to 6, and a shorter list
  // would be read past its end. A new endpoint needs a row here and a new count in both places.
  ASSERT_EQ(API::allCases().size(), 7);
  for (qsizetype i = 0; i < 7; ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.address.toStdString());
    EXPECT_EQ(API::allCases()[i], c.api);  // table order
    EXPECT_EQ(c.api.rawValue(), c.address);
    // Must stop the test when the lookup finds nothing, because the next line dereferences the
    // result.
    ASSERT_TRUE(API::fromRawValue(c.address));
    EXPECT_EQ(*API::fromRawValue(c.address), c.api);
    // The hash of an endpoint is pinned to the hash of its address, in line with equality, so
    // equal endpoints land in the same bucket.
    EXPECT_EQ(qHash(c.api), qHash(c.address));
  }
  // The lookup wants the whole address. One that breaks off before the app id finds nothing, and
  // neither does a null string.
  EXPECT_FALSE(API::fromRawValue(base + "/i4/lensora/task_info/"));
  EXPECT_FALSE(API::fromRawValue(QString()));
}

// These texts go to the service and cannot be derived from the enumerator names: ageChanger
// travels as "ai-ageify". The spelling "suprise" is part of the format, so correcting it would
// change what is sent. The reverse lookup takes exact texts, which is why "ai-age" and "surprise"
// give nothing.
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
  // A default-constructed QLocale is a copy of the current default. The default belongs to the
  // whole process, so it is put back after the loop, and the loop uses EXPECT because an ASSERT
  // would return before that happens.
  const QLocale saved;
  for (const auto& c : cases) {
    QLocale::setDefault(QLocale(QString::fromLatin1(c.locale)));
    EXPECT_EQ(API::requestLanguage(), QString::fromLatin1(c.language)) << c.locale;
  }
  QLocale::setDefault(saved);
}

// A fresh user-defaults file, the test keys, and the local service the service addresses
// lead to.
class ApiRequest : public ::testing::Test {
 protected:
  // A fatal failure here makes gtest skip the test body, so no test runs without its service.
  // Brazilian Portuguese gives the language "pt", which cannot be mistaken for the "en" of a bare
  // locale.
  void SetUp() override {
    ASSERT_TRUE(h_.started);
    platform::UserDefaults::resetStandardForTesting(dir_.filePath("defaults.json"));
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
  }
  // Runs before the fixture's members are destroyed, so the shared defaults have left the file in
  // dir_ by the time that directory is removed. Both resets undo process-wide state that later
  // tests would otherwise inherit.
  void TearDown() override {
    QLocale::setDefault(QLocale::c());
    platform::UserDefaults::resetStandardForTesting();
  }

  // The result of one query as its callback saw it. calls is counted, not just flagged, so that a
  // second callback shows up. onMainThread starts true and can only turn false, so one wrong
  // delivery is not covered up by a later right one.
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
    // Stays false until postBean has returned. A callback that runs inside the call therefore
    // clears onMainThread even on the right thread, which makes that flag mean "on the main thread
    // and after the call returned".
    bool returned = false;
    API::postBean<ArtTaskResult>(API::task_info, param, false, &asker_,
                                 [&](bool ok, std::optional<ArtTaskResult> data, const QString& message) {
                                   ++out.calls;
                                   out.onMainThread = out.onMainThread && QThread::currentThread() == qApp->thread() &&
                                                      returned;
                                   out.success = ok;
                                   out.data = std::move(data);
                                   out.message = message;
                                 });
    returned = true;
    // If no callback arrives the wait gives up and calls stays 0, which a caller's check for
    // exactly one call reports.
    processEventsUntil([&] { return out.calls > 0; }, 15000);
    // The condition is never true, so events are processed for the full extra time. A stray second
    // callback arriving in it raises calls to 2.
    processEventsUntil([] { return false; }, 30);
    return out;
  }

  static QString stored(API api = API::task_info) { return API::cachedReply(api); }
  // Writes straight to the defaults under the endpoint's address, past the request layer and its
  // size limit. stored() reads back through API::cachedReply, so the tests also hold the two to
  // the same key.
  static void store(API api, const char* text) {
    platform::UserDefaults::standard().set(api.rawValue(), QString::fromUtf8(text));
  }

  QTemporaryDir dir_;
  QObject asker_;  // the screen that asks
  ServiceHarness h_;
  // Must stay below h_, since it is initialised from the service's address and members are built
  // in order of declaration. They are destroyed in reverse, so the redirect ends before the
  // service it points to.
  ServiceRedirect redirect_{h_.service.baseUrl()};
};

// Its task_status of 0 differs from the 1 in kDone, so a status reply that was wrongly kept would
// be visible in the store.
constexpr const char* kPrevious = R"({"code":1,"data":{"task_status":0}})";
const QJsonObject kDone{{"code", 1}, {"data", QJsonObject{{"task_status", 1}, {"file_url", "https://x.example/r.png"}}}};

// Text that does not parse gives an empty object without any error, so a typing mistake in a row
// would send {} instead of the intended reply.
QJsonObject object(const char* json) { return QJsonDocument::fromJson(json).object(); }

// Covers the ways a status query can end, from a good reply to no server. The body decides, not
// the HTTP status: code 1 with data succeeds even under HTTP 500. Each row also requires one
// callback and an untouched store.
TEST_F(ApiRequest, OutcomesOfTheStatusQuery) {
  const QString url = API(API::task_info).rawValue();
  const QByteArray doneText = QJsonDocument(kDone).toJson(QJsonDocument::Compact);
  // Holds the good reply, but sealed for the server's public key, so the client cannot open it and
  // the query must fail although the content is right.
  const QByteArray foreignKey = sealEnvelope(QString::fromUtf8(doneText), TestKeys::server().publicPem);
  quint16 deadPort = 0;
  {
    // Port 0 lets the system pick a free port. The probe closes at the end of this block, leaving
    // a port number with nobody listening, which the last row uses to have its connection refused.
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    deadPort = probe.serverPort();
  }
  struct Case {
    const char* what;
    std::optional<Reply> reply;  // none: nobody listens
    bool success;
    QString message;
  };
  // The messages tell the stages apart. Text that does not fit the record gives "decode fail", a
  // code other than 1 gives "code:" and its number, and code 1 with absent or null data gives
  // "data is nil". A missing code is reported as -1, while a quoted "1" has the wrong type and
  // fails in decoding before its value is looked at.
  const Case cases[] = {
      {"code 1 with data, plain", Reply::object(kDone).plain(), true, ""},
      {"code 1 with data, sealed", Reply::object(kDone).sealedReply(), true, ""},
      {"code 1 with data under HTTP 500", Reply::object(kDone, 500), true, ""},
      {"code 1 without data", Reply::code(1), false, "data is nil"},
      {"code 1 with null data", Reply::raw(R"({"code":1,"data":null})"), false, "data is nil"},
      {"another code", Reply::code(7001), false, "code:7001"},
      {"no code", Reply::object(object(R"({"data":{"task_status":1}})")), false, "code:-1"},
      {"quoted code", Reply::raw(R"({"code":"1","data":{"task_status":1}})"), false, "decode fail"},
      {"garbage", Reply::raw("<html>502 Bad Gateway</html>"), false, "decode fail"},
      {"HTTP 500 with garbage", Reply::raw("Internal Server Error", 500), false, "decode fail"},
      {"HTTP 500 without a body", Reply::empty(500), false, ""},
      {"envelope that does not open", Reply::raw(foreignKey), false, ""},
      {"bytes that are not UTF-8", Reply::raw(QByteArray("{\"code\":1,\xff}")), false,
       "response:" + url + " is nil"},
      {"connection cut mid-reply", Reply::cutOff(), false, "The network connection was lost."},
      {"no server", std::nullopt, false, "Could not connect to the server."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Written again for each row, so one row's outcome cannot change the starting point of the
    // next.
    store(API::task_info, kPrevious);
    // Declared outside the branch so that the redirect to the dead port is still in force when
    // statusQuery runs below. It ends with this pass of the loop.
    std::optional<ServiceRedirect> dead;
    if (c.reply) {
      h_.service.scriptNext(Operation::TaskInfo, *c.reply);
    } else {
      dead.emplace(QStringLiteral("http://127.0.0.1:%1").arg(deadPort));
    }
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
    // A status is of one job at one moment: never kept, not even a good one.
    EXPECT_EQ(stored(), QString::fromLatin1(kPrevious));
  }
}

TEST_F(ApiRequest, SendsTheEnvelopedFieldsWithTheLocalesLanguage) {
  // The caller's "xx" is there to be overruled: the body must carry "pt", taken from the locale
  // set in SetUp. The other fields must arrive unchanged.
  statusQuery({{"task_id", "t9"}, {"api_type", "ai-baby"}, {"language", "xx"}});
  const auto requests = h_.service.requests(Operation::TaskInfo);
  // Fatal because first() on an empty list is not allowed.
  ASSERT_EQ(requests.size(), 1);
  const auto& r = requests.first();
  EXPECT_EQ(r.method, "POST");
  EXPECT_EQ(r.path, "/i4/lensora/task_info/" + UtilsLogic::appId());
  EXPECT_EQ(r.header("Content-Type"), "application/json");
  // The two flags differ: the body came as an envelope, and the service could open it with its
  // key. The comparison below is of the whole object, so an extra field fails as well as a missing
  // one.
  EXPECT_TRUE(r.wasEnvelope);
  EXPECT_TRUE(r.opened);
  EXPECT_EQ(r.json(), QJsonObject({{"task_id", "t9"}, {"api_type", "ai-baby"}, {"language", "pt"}}));
}

// Nothing is scripted here, so the service answers with its own data. The two list requests are
// under way together and their callbacks may come in either order, which is why the wait counts to
// 2 and does not look for a particular one.
TEST_F(ApiRequest, CatalogueToolsAndStatusOfTheServiceDecode) {
  std::optional<ArtTemplatesData> catalogue;
  std::optional<VorlixTools> tools;
  int calls = 0;
  API::postBean<ArtTemplatesData>(API::art_list, {}, false, &asker_, [&](bool ok, auto data, const QString& message) {
    ++calls;
    EXPECT_TRUE(ok) << message.toStdString();
    catalogue = std::move(data);
  });
  API::postBean<VorlixTools>(API::vorlix_tools, {}, false, &asker_, [&](bool ok, auto data, const QString& message) {
    ++calls;
    EXPECT_TRUE(ok) << message.toStdString();
    tools = std::move(data);
  });
  ASSERT_TRUE(processEventsUntil([&] { return calls == 2; }, 15000));
  ASSERT_TRUE(catalogue && catalogue->lists);
  ASSERT_FALSE(catalogue->lists->isEmpty());
  const CategoryBean& first = catalogue->lists->first();
  ASSERT_TRUE(first.items && !first.items->isEmpty());
  EXPECT_TRUE(first.items->first().id.has_value());
  EXPECT_TRUE(first.items->first().cover_url.has_value());
  ASSERT_TRUE(tools);
  EXPECT_FALSE(tools->lists.isEmpty());
  // Both requests passed false for the cached delivery and their replies are stored all the same.
  // That argument governs whether an old reply is handed out first, not whether a new one is kept.
  EXPECT_FALSE(stored(API::art_list).isEmpty());
  EXPECT_FALSE(stored(API::vorlix_tools).isEmpty());

  // A status query for a job the service does not know is not a success.
  const Outcome unknown = statusQuery({{"task_id", "nope"}});
  EXPECT_FALSE(unknown.success);
  EXPECT_EQ(unknown.message, QStringLiteral("code:0"));
}

TEST_F(ApiRequest, CachedReplyComesFirstThenTheFreshOne) {
  store(API::vorlix_tools, R"({"code":1,"data":{"lists":[{"id":"old","name":"Old","demo":"d"}]}})");
  // Both replies are queued before the first request and are used up in order, one per request.
  // The second lacks demo, so it reaches the client but does not decode.
  h_.service.scriptNext(Operation::VorlixTools,
                        Reply::object(object(R"({"code":1,"data":{"lists":[{"id":"new","name":"New","demo":"d"}]}})")));
  h_.service.scriptNext(Operation::VorlixTools,
                        Reply::object(object(R"({"code":1,"data":{"lists":[{"id":"bad","name":"Bad"}]}})")));
  QStringList seen;
  // Lives outside the lambda because the later callback runs after request() has ended and still
  // reads it through the reference.
  bool returned = false;
  const auto request = [&] {
    returned = false;
    API::postBean<VorlixTools>(API::vorlix_tools, {}, true, &asker_,
                               [&](bool ok, std::optional<VorlixTools> data, const QString& message) {
                                 // Notes when the callback came, its result, the first tool's id
                                 // and the message. A success has an empty message, so its entry
                                 // ends in a space, as in "at-once ok old ".
                                 seen << QStringLiteral("%1 %2 %3 %4")
                                             .arg(returned ? "later" : "at-once", ok ? "ok" : "fail",
                                                  data ? data->lists.value(0).id : "-", message);
                               });
    returned = true;
  };
  request();
  // No events are processed between the request and this check, so the stored reply must have been
  // delivered inside the call itself.
  ASSERT_EQ(seen, QStringList{"at-once ok old "});
  ASSERT_TRUE(processEventsUntil([&] { return seen.size() == 2; }));
  EXPECT_EQ(seen.value(1), "later ok new ");
  EXPECT_TRUE(stored(API::vorlix_tools).contains("\"new\""));
  // A failed refresh leaves the last good list for the next cached delivery.
  seen.clear();
  request();
  ASSERT_TRUE(processEventsUntil([&] { return seen.size() == 2; }));
  // The second round starts from "new", which shows that the fresh reply of the first round
  // replaced "old". Its failed refresh is still reported, as a second callback without data.
  EXPECT_EQ(seen, (QStringList{"at-once ok new ", "later fail - decode fail"}));
  EXPECT_TRUE(stored(API::vorlix_tools).contains("\"new\""));
}

// The reply cache keeps a good reply only within its endpoint's size; a reply past what a
// JSON reply may be fails in transit. Each row starts from a small stored reply.
TEST_F(ApiRequest, GoodRepliesAreKeptOnlyWithinTheirEndpointsSize) {
  // The limits are asked of the API, so the rows at the limit and one past it move along when a
  // limit changes.
  const qsizetype catalogue = API::replyCacheLimit(API::art_list);
  const qsizetype tools = API::replyCacheLimit(API::vorlix_tools);
  constexpr const char* kSmall = R"({"code":1,"data":{"lists":[]}})";
  const struct {
    const char* what;
    API api;
    qint64 size;  // of the reply text
    bool success;
    // Separate from success, because a reply past its endpoint's limit is still decoded and
    // delivered and is merely not stored. The row of 50000000 bytes does not get that far and
    // fails with a message of its own.
    bool kept;
  } cases[] = {
      {"catalogue at its limit", API::art_list, catalogue, true, true},
      {"catalogue past its limit", API::art_list, catalogue + 1, true, false},
      {"catalogue of 1 MiB, the most a reply may be", API::art_list, 1 << 20, true, false},
      {"catalogue of 50 MB", API::art_list, 50000000, false, false},
      {"tool list at its limit", API::vorlix_tools, tools, true, true},
      {"tool list past its limit", API::vorlix_tools, tools + 1, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    store(c.api, kSmall);
    h_.service.scriptNext(c.api == API::art_list ? Operation::ArtTemplates : Operation::VorlixTools,
                          Reply::padded(c.size));
    int calls = 0;
    bool ok = false;
    QString message;
    // The data parameter is auto so that one callback serves both record types. The branch below
    // is needed because postBean takes the record type at compile time, while the row's endpoint
    // is known at run time.
    const auto done = [&](bool success, auto, const QString& m) {
      ++calls;
      ok = success;
      message = m;
    };
    if (c.api == API::art_list)
      API::postBean<ArtTemplatesData>(c.api, {}, false, &asker_, done);
    else
      API::postBean<VorlixTools>(c.api, {}, false, &asker_, done);
    ASSERT_TRUE(processEventsUntil([&] { return calls > 0; }, 60000));
    EXPECT_EQ(ok, c.success) << message.toStdString();
    if (!c.success) {
      EXPECT_EQ(message, "resource exceeds maximum size");
    }
    // Sizes are compared in UTF-8 bytes. A reply that is not kept must leave the earlier one in
    // place, not clear it, so the size falls back to the 30 bytes of kSmall.
    EXPECT_EQ(stored(c.api).toUtf8().size(), c.kept ? c.size : qint64(strlen(kSmall)));
  }
}

// What an earlier build kept whole goes at launch: a reply past its endpoint's size and any
// status; replies within their size stay.
TEST_F(ApiRequest, KeptRepliesThisBuildWouldNotKeepAreDroppedAtLaunch) {
  // A run of one ASCII letter takes one byte per character in UTF-8, so the length is the size.
  // The text is not JSON and must still stay, so the clean-up may not drop a reply for failing to
  // decode.
  const QString fits = QString(API::replyCacheLimit(API::vorlix_tools) - 2, 'a');
  const QString tooLarge = QString(API::replyCacheLimit(API::art_list) + 1, 'a');
  platform::UserDefaults& defaults = platform::UserDefaults::standard();
  defaults.set(API(API::art_list).rawValue(), tooLarge);
  defaults.set(API(API::vorlix_tools).rawValue(), fits);
  // Well formed and tiny, yet it has to go: a status is dropped whatever its size.
  defaults.set(API(API::task_info).rawValue(), QString::fromLatin1(kPrevious));
  // Has the same oversized text as the catalogue entry, so its survival shows that the clean-up
  // goes by the endpoints' keys and not by size alone.
  defaults.set("occupation", tooLarge);  // not a reply: left alone
  API::dropOversizedCachedReplies();
  EXPECT_FALSE(defaults.contains(API(API::art_list).rawValue()));
  EXPECT_EQ(defaults.stringForKey(API(API::vorlix_tools).rawValue()), fits);
  EXPECT_FALSE(defaults.contains(API(API::task_info).rawValue()));
  EXPECT_EQ(defaults.stringForKey("occupation"), tooLarge);
}

// SetUp gives an empty store, so asking for the cached reply has nothing to hand out. That must
// not produce an early empty or failed callback: calls is 0 when postBean returns, and the fresh
// reply then arrives once.
TEST_F(ApiRequest, FirstCachedCallWithNothingStoredDeliversOnce) {
  int calls = 0;
  bool lastOk = false;
  API::postBean<ArtTemplatesData>(API::art_list, {}, true, &asker_,
                                  [&](bool ok, std::optional<ArtTemplatesData>, const QString&) {
                                    ++calls;
                                    lastOk = ok;
                                  });
  EXPECT_EQ(calls, 0);
  ASSERT_TRUE(processEventsUntil([&] { return calls > 0; }));
  processEventsUntil([] { return false; }, 30);
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(lastOk);
}

// The failure comes inside the call, since no events are processed before the checks. An empty
// address is treated like one that does not parse. seen is not cleared in between, so the second
// check expects both entries.
TEST_F(ApiRequest, AddressThatDoesNotParseFailsAtOnce) {
  QStringList seen;
  API::post(QStringLiteral("http://exa mple.com/%zz"), {}, nullptr, [&](bool ok, const QString& text) {
    seen << QString::number(ok) + " " + text;
  });
  EXPECT_EQ(seen, QStringList{"0 url is nil"});
  API::post(QString(), {}, nullptr, [&](bool ok, const QString& text) { seen << QString::number(ok) + " " + text; });
  EXPECT_EQ(seen, (QStringList{"0 url is nil", "0 url is nil"}));
}

// JSON has no date type, so the parameters cannot be sent as they are. Unlike an address that does
// not parse, this failure comes after postBean has returned, which onMainThread checks, and the
// service must have seen no request.
TEST_F(ApiRequest, ParametersThatAreNotJSONEndInAFailureWithoutSending) {
  const Outcome out = statusQuery({{"task_id", QVariant::fromValue(QDateTime::currentDateTime())}});
  EXPECT_EQ(out.calls, 1);
  EXPECT_TRUE(out.onMainThread);
  EXPECT_FALSE(out.success);
  EXPECT_EQ(out.message, QStringLiteral("Unknown error"));
  EXPECT_TRUE(h_.service.requests().isEmpty());
}

TEST_F(ApiRequest, TrafficLinesCarryTheTag) {
  h_.service.scriptNext(Operation::TaskInfo, Reply::object(kDone).plain());
  QStringList lines;
  // The sink holds a reference to the local list, so it is taken out again right after the query,
  // before the list goes away.
  setDebugSinkForTesting([&](const QString& line) { lines << line; });
  statusQuery();
  setDebugSinkForTesting({});
  const QString url = API(API::task_info).rawValue();
  const QString done = QString::fromUtf8(QJsonDocument(kDone).toJson(QJsonDocument::Compact));
  // Looks for a part of a line, so whatever else the log puts around the text does not matter.
  const auto has = [&](const QString& part) {
    return std::any_of(lines.begin(), lines.end(), [&](const QString& l) { return l.contains(part); });
  };
  EXPECT_TRUE(has("ZTHttp request:" + url));
  // The reply was sent plain, so the text as received and the text after processing are the same,
  // and both lines are checked against done.
  EXPECT_TRUE(has("ZTHttp responseOrigin:" + done));
  EXPECT_TRUE(has("ZTHttp responseString:" + url + " " + done));
}

}  // namespace
