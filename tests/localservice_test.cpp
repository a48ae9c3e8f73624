// The local service speaks the remote contract: jobs from creation to picture, the
// catalogue and tool list with fetchable pictures, uploads, scripted replies, and the
// standalone program with the build's keys or given ones.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QPainter>
#include <QProcess>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include "BuildSettings.h"
#include "envelope/Envelope.h"
#include "envelope/UtilsEncrypt.h"
#include "localservice/DemoContent.h"
#include "platform/media/VideoPlayer.h"
#include "support/Mp4Boxes.h"
#include "support/ScopedShared.h"
#include "support/ServiceHarness.h"

namespace {

using localservice::Operation;
using localservice::Reply;

// Base64 of a JPEG in one flat colour, the form in which the job records carry photos. JPEG is
// lossy, so the pixel checks on finished pictures use thresholds such as over 200 rather than
// exact colours.
QString photo(QColor color, int w = 320, int h = 400) {
  QImage image(w, h, QImage::Format_RGB32);
  image.fill(color);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "JPEG", 80);
  return QString::fromLatin1(bytes.toBase64());
}

// Works on opened text: the helper seals the request and opens the reply. A status other than 200
// marks the test failed but does not stop it, and a reply that is not a JSON object comes back as
// an empty object, where a missing "code" reads as 0. Tests that expect another status call
// postAndWait themselves.
QJsonObject postJson(const QString& url, const QJsonObject& body) {
  const HttpResponse r = postAndWait(url, jsonText(body));
  EXPECT_EQ(r.statusCode, 200) << url.toStdString();
  return QJsonDocument::fromJson(r.content.toUtf8()).object();
}

// Gives a null image when the bytes do not decode, so callers check isNull() before they read
// pixels.
QImage download(const QString& url) {
  platform::UrlRequest get;
  get.url = QUrl(url);
  const platform::UrlResult r = fetchAndWait(get);
  EXPECT_EQ(r.statusCode, 200) << url.toStdString();
  return QImage::fromData(r.data);
}

TEST(LocalServiceJobs, EachKindFinishesAfterTheSetQueriesWithAPictureFromThePhotos) {
  ServiceHarness h;
  ASSERT_TRUE(h.started);
  // With 2, the first two status queries of a job answer pending and the third carries the
  // picture. The query loop below depends on this number.
  h.service.setJobFinishAfter(2);
  struct Case {
    const char* name;
    QJsonObject record;
    // Checks the finished picture against what was uploaded.
    std::function<void(const QImage&)> check;
  };
  const QString red = photo(Qt::red), blue = photo(Qt::blue), green = photo(Qt::green);
  // Samples one pixel on the vertical middle line, 42% of the way down, where the face oval is
  // expected: row 168 in a picture 400 high.
  const auto centreOfFace = [](const QImage& img) { return QColor(img.pixel(img.width() / 2, int(img.height() * 0.42))); };
  // The order matters after the loop, where creations[2] has to be the baby face record. The
  // checks capture centreOfFace by reference, so they may only run inside this test.
  const Case cases[] = {
      {"template face swap",
       {{"api_type", "face-swap"}, {"swap_image", red}, {"template_id", 203}, {"template_source", 1}},
       [&](const QImage& img) {
         EXPECT_GT(centreOfFace(img).red(), 200);  // the face photo sits in the template's oval
         EXPECT_LT(centreOfFace(img).green(), 60);
       }},
      {"custom face swap",
       {{"api_type", "face-swap"}, {"swap_image", red}, {"template_image", green}, {"template_source", 2}},
       [&](const QImage& img) {
         EXPECT_GT(centreOfFace(img).red(), 200);
         // A corner pixel lies outside the face oval, so it must keep the green of the uploaded
         // template while the centre shows the red photo.
         EXPECT_GT(QColor(img.pixel(5, 5)).green(), 200);  // on the chosen picture
       }},
      {"baby face",
       {{"api_type", "ai-baby"}, {"gender", "girl"}, {"mom_image", red}, {"dad_image", blue}},
       [&](const QImage& img) {
         const QColor c(img.pixel(img.width() / 2, img.height() / 2));
         EXPECT_GT(c.red(), 100);  // both parents show through
         EXPECT_GT(c.blue(), 100);
       }},
      {"age change",
       {{"api_type", "ai-ageify"}, {"photo_image", blue}, {"target_age", "80"}},
       [&](const QImage& img) {
         const QColor c(img.pixel(img.width() / 2, img.height() / 2));
         // The uploaded photo is pure blue, with next to no red in it, so more red than blue can
         // only come from the recolouring.
         EXPECT_GT(c.red(), c.blue());  // blue turned to sepia
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The case is const, so the two ids go into a copy.
    QJsonObject record = c.record;
    record.insert("request_id", "r1");
    record.insert("device_id", "d1");
    const QJsonObject created = postJson(h.url("/i4/lensora/create_job/x"), record);
    const QString taskId = created["data"].toObject()["task_id"].toString();
    ASSERT_FALSE(taskId.isEmpty());
    for (int i = 0; i < 2; ++i) {
      const QJsonObject running = postJson(h.url("/i4/lensora/task_info/x"), {{"task_id", taskId}, {"language", "en"}});
      EXPECT_EQ(running["code"].toInt(), 1);
      // The default of -1 matters: 0 is the pending status, and with a default of 0 an answer
      // without the field would pass as pending.
      EXPECT_EQ(running["data"].toObject()["task_status"].toInt(-1), 0);
      EXPECT_FALSE(running["data"].toObject().contains("file_url"));
    }
    // The third query, past the two pending ones. It leaves out the language, which the service
    // must not need to finish a job.
    const QJsonObject done = postJson(h.url("/i4/lensora/task_info/x"), {{"task_id", taskId}});
    const QString fileUrl = done["data"].toObject()["file_url"].toString();
    // The picture address must point back at this service under its own base address, or the
    // download below would go elsewhere.
    ASSERT_TRUE(fileUrl.startsWith(h.service.baseUrl() + "/pictures/result/"));
    const QImage result = download(fileUrl);
    ASSERT_FALSE(result.isNull());
    c.check(result);
  }
  // The service kept what the application sent, opened.
  const auto creations = h.service.requests(Operation::TaskCreate);
  // One creation per case, four in all. Status queries are recorded under another operation and do
  // not count here.
  ASSERT_EQ(creations.size(), 4);
  EXPECT_EQ(creations[2].json()["gender"].toString(), "girl");
}

TEST(LocalServiceJobs, UnknownTasksAndKindsCarryNoTask) {
  ServiceHarness h;
  ASSERT_TRUE(h.started);
  // postJson still expects HTTP 200 here: an unknown task is reported through "code", not through
  // the status.
  EXPECT_EQ(postJson(h.url("/i4/lensora/task_info/x"), {{"task_id", "nope"}})["code"].toInt(), 0);
  const QJsonObject created = postJson(h.url("/i4/lensora/create_job/x"), {{"api_type", "paint"}});
  EXPECT_FALSE(created["data"].toObject().contains("task_id"));
  EXPECT_NE(created["code"].toInt(), 1);
}

// A client caches result pictures by their address, which holds the task id: a service
// started again must not give an id out again.
TEST(LocalServiceJobs, TaskIdsAreNeverGivenTwiceNotEvenAfterARestart) {
  // Lives outside the run loop, so ids of the second service are compared with those of the first
  // as well as with each other.
  QStringList ids;
  for (int run = 0; run < 2; ++run) {
    // Made anew in each round and destroyed at its end, which is what makes the second round a
    // restart.
    ServiceHarness h;
    ASSERT_TRUE(h.started);
    for (int job = 1; job <= 2; ++job) {
      const QJsonObject created =
          postJson(h.url("/i4/lensora/create_job/x"), {{"api_type", "ai-ageify"}, {"photo_image", photo(Qt::gray)}, {"target_age", "80"}});
      const QString id = created["data"].toObject()["task_id"].toString();
      // taskId counts jobs from 1 and starts over with each service, so taskId(1) must differ
      // between the two runs.
      EXPECT_EQ(id, h.service.taskId(job));
      EXPECT_FALSE(id.isEmpty() || ids.contains(id)) << id.toStdString();
      ids << id;
    }
  }
}

TEST(LocalServiceJobs, EachJobTakesItsOutcomeInOrderTheLastRepeating) {
  ServiceHarness h;
  ASSERT_TRUE(h.started);
  // One pending answer per job: query 0 is pending, queries 1 and 2 give the final state.
  h.service.setJobFinishAfter(1);
  // The delay in milliseconds for jobs with the Slow outcome. The elapsed time check further down
  // uses the same 150, so change both together.
  h.service.setSlowMs(150);
  using localservice::JobOutcome;
  const QList<JobOutcome> outcomes{JobOutcome::Done,           JobOutcome::Failed,          JobOutcome::NoUrl,
                                   JobOutcome::BadUrl,         JobOutcome::Never,           JobOutcome::Slow,
                                   JobOutcome::PictureMissing, JobOutcome::PictureNotImage, JobOutcome::SwapLimit,
                                   JobOutcome::Refused};
  // Outcomes are handed out by order of creation. Ten are set and eleven jobs are created, so the
  // eleventh must get Refused again.
  h.service.setJobOutcomes(outcomes);
  struct Case {
    JobOutcome outcome;
    int createStatus;       // the creation's HTTP status
    qint64 createCode;      // its "code"
    qint64 finalStatus;     // "task_status" after the one pending answer (-1: none)
    const char* urlScheme;  // of "file_url" ("": none)
    int pictureStatus;      // the picture's status (0: not fetched)
    const char* contentType;
  };
  // Rows must stay in the order of the outcomes list, because each creation takes the next outcome
  // whatever the row says. Never has a final status of 0, as it stays pending for good.
  const Case cases[] = {
      {JobOutcome::Done, 200, 1, 1, "http", 200, "image/jpeg"},
      {JobOutcome::Failed, 200, 1, 2, "", 0, ""},
      {JobOutcome::NoUrl, 200, 1, 1, "", 0, ""},
      {JobOutcome::BadUrl, 200, 1, 1, "ftp", 0, ""},
      {JobOutcome::Never, 200, 1, 0, "", 0, ""},
      {JobOutcome::Slow, 200, 1, 1, "http", 200, "image/jpeg"},
      {JobOutcome::PictureMissing, 200, 1, 1, "http", 404, ""},
      {JobOutcome::PictureNotImage, 200, 1, 1, "http", 200, "text/html"},
      {JobOutcome::SwapLimit, 200, 7001, -1, "", 0, ""},
      {JobOutcome::Refused, 500, 500, -1, "", 0, ""},
      {JobOutcome::Refused, 500, 500, -1, "", 0, ""},  // the last one repeats
  };
  const QJsonObject record{{"api_type", "ai-ageify"}, {"photo_image", photo(Qt::gray)}, {"target_age", "30"}};
  for (const Case& c : cases) {
    const QString name = localservice::jobOutcomeName(c.outcome);
    SCOPED_TRACE(name.toStdString());
    // The name and its outcome must convert both ways, since outcomes are also given by name on
    // the command line.
    EXPECT_EQ(localservice::jobOutcomeFromName(name), c.outcome);
    // Not postJson, which would fail the test on the 500 that a refused creation answers.
    const HttpResponse created = postAndWait(h.url("/i4/lensora/create_job/x"), jsonText(record));
    EXPECT_EQ(created.statusCode, c.createStatus);
    const QJsonObject reply = QJsonDocument::fromJson(created.content.toUtf8()).object();
    EXPECT_EQ(reply["code"].toInteger(), c.createCode);
    const QString taskId = reply["data"].toObject()["task_id"].toString();
    // SwapLimit and Refused fail at creation and give no task id, so there is nothing to query.
    if (c.finalStatus < 0) {
      EXPECT_TRUE(taskId.isEmpty());
      continue;
    }
    QElapsedTimer timer;
    // Started after the creation, so only status answers and the picture count towards the time
    // measured for a slow job.
    timer.start();
    // Query 0 sees the pending state, query 1 the final state and its picture, and query 2 that
    // the final state stays the same when asked again.
    for (int i = 0; i < 3; ++i) {
      const QJsonObject answer = postJson(h.url("/i4/lensora/task_info/x"), {{"task_id", taskId}});
      const QJsonObject data = answer["data"].toObject();
      if (i == 0 || c.outcome == JobOutcome::Never) {
        EXPECT_EQ(data["task_status"].toInteger(-1), 0);
        EXPECT_FALSE(data.contains("file_url"));
        continue;
      }
      EXPECT_EQ(data["task_status"].toInteger(-1), c.finalStatus);
      const QString fileUrl = data["file_url"].toString();
      // Without "file_url" the address is empty and so is its scheme, which matches the "" in the
      // table.
      EXPECT_EQ(QUrl(fileUrl).scheme(), QLatin1String(c.urlScheme));
      // The picture is fetched once, on query 1. BadUrl has a picture status of 0 because its ftp
      // address is only looked at, never fetched.
      if (!c.pictureStatus || i > 1) continue;
      platform::UrlRequest get;
      get.url = QUrl(fileUrl);
      const platform::UrlResult picture = fetchAndWait(get);
      EXPECT_EQ(picture.statusCode, c.pictureStatus);
      const QImage image = QImage::fromData(picture.data);
      // The image must be null unless the row has status 200 and a JPEG: a 404 gives null, 200
      // with text/html gives null, 200 with image/jpeg decodes.
      EXPECT_EQ(image.isNull(), c.pictureStatus != 200 || QByteArray(c.contentType) != "image/jpeg");
    }
    // Three status answers and one picture, each held back for a slow job.
    if (c.outcome == JobOutcome::Slow) {
      // Three status answers and one picture at 150 ms each make at least 600 ms. There is no
      // upper bound, so a busy machine does not fail the test.
      EXPECT_GE(timer.elapsed(), 4 * 150);
    }
  }
  QString unknown;
  // Spaces around a name are dropped: " slow" is accepted and only "late" is reported. One unknown
  // name refuses the whole list.
  EXPECT_FALSE(localservice::parseJobOutcomes("done, slow,late", &unknown));
  EXPECT_EQ(unknown, "late");
  EXPECT_EQ(localservice::parseJobOutcomes("done, slow"), (QList<JobOutcome>{JobOutcome::Done, JobOutcome::Slow}));
}

TEST(LocalServiceCatalogue, TemplatesAndToolsWithPicturesItServes) {
  ServiceHarness h;
  ASSERT_TRUE(h.started);
  const QJsonObject catalogue = postJson(h.url("/i4/lensora/art_templates/x"), {{"language", "en"}});
  EXPECT_EQ(catalogue["code"].toInt(), 1);
  const QJsonArray lists = catalogue["data"].toObject()["lists"].toArray();
  ASSERT_GE(lists.size(), 2);
  const QJsonObject first = lists[0].toObject()["items"].toArray()[0].toObject();
  // The template id is a JSON number while the category id is a string. The test pins both types,
  // not just the values.
  EXPECT_TRUE(first["id"].isDouble());
  EXPECT_EQ(first["categoryID"].toString(), lists[0].toObject()["id"].toString());
  const QImage cover = download(first["cover_url"].toString());
  const QImage full = download(first["image_url"].toString());
  EXPECT_FALSE(cover.isNull());
  // The two addresses must serve different sizes: the cover is the smaller picture.
  EXPECT_GT(full.width(), cover.width());

  const QJsonObject tools = postJson(h.url("/i4/lensora/vorlix_tools/x"), {{"language", "en"}});
  EXPECT_EQ(tools["code"].toInt(), 1);
  QStringList ids;
  for (const auto& t : tools["data"].toObject()["lists"].toArray()) {
    const QJsonObject tool = t.toObject();
    EXPECT_FALSE(tool["name"].toString().isEmpty());
    EXPECT_FALSE(tool["demo"].toString().isEmpty());
    ids << tool["id"].toString();
  }
  EXPECT_TRUE(ids.contains("baby_face_generator"));
  EXPECT_TRUE(ids.contains("ai_age_changer"));
}

TEST(LocalServiceCatalogue, EachToolHasADemoClipOfItsOwnAndOtherIdsNone) {
  ServiceHarness h;
  ASSERT_TRUE(h.started);
  const QJsonObject tools = postJson(h.url("/i4/lensora/vorlix_tools/x"), {{"language", "en"}});
  QStringList ids;
  QSet<QByteArray> clips;
  QNetworkAccessManager network;
  // Fetches without the platform layer and returns status, content type and body. The wait ends
  // after 15 seconds with a failed expectation, and a reply that has no status by then reads as 0.
  // The reply is deleted on return, so the values are copied into the tuple first.
  const auto get = [&](const QString& url) {
    std::unique_ptr<QNetworkReply> reply(network.get(QNetworkRequest(QUrl(url))));
    EXPECT_TRUE(QTest::qWaitFor([&] { return reply->isFinished(); }, 15000));
    return std::make_tuple(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(),
                           reply->header(QNetworkRequest::ContentTypeHeader).toString(), reply->readAll());
  };
  for (const auto& t : tools["data"].toObject()["lists"].toArray()) {
    const QString id = t.toObject()["id"].toString();
    SCOPED_TRACE(id.toStdString());
    ids << id;
    const auto [status, type, clip] = get(t.toObject()["demo"].toString());
    EXPECT_EQ(status, 200);
    EXPECT_EQ(type, "video/mp4");
    // An MP4 box starts with a 4-byte size followed by its 4-letter type, so the type of the first
    // box stands at offset 4.
    EXPECT_EQ(clip.mid(4, 4), "ftyp");
    EXPECT_TRUE(clip.contains("avc1")) << "H.264";
    EXPECT_NEAR(mp4Seconds(clip), 2.0, 0.1);
    EXPECT_EQ(mp4TrackSize(clip), QSize(360, 304));
    // The set holds whole clips by content. Two tools sharing a clip would collapse into one entry
    // and leave the set smaller than the list of ids.
    clips.insert(clip);
  }
  // The two it runs, one it knows as coming, and ids it does not know.
  EXPECT_TRUE(ids.contains("baby_face_generator") && ids.contains("ai_age_changer"));
  EXPECT_TRUE(ids.contains("ai_gender_swap"));
  EXPECT_TRUE(ids.contains("ai_hairstyle"));
  EXPECT_EQ(clips.size(), ids.size()) << "one clip per tool";

  // A clip is found only by its exact id: a wrong case, an encoded slash, a further path segment
  // and an empty name all answer 404 like an unknown id.
  for (const QString path : {"/videos/nope.mp4", "/videos/AI_CARTOON.mp4", "/videos/..%2Fai_cartoon.mp4",
                             "/videos/ai_cartoon.mp4/x", "/videos/"}) {
    const auto [status, type, body] = get(h.url(path));
    EXPECT_EQ(status, 404) << path.toStdString();
  }
}

// The clips are real video: the machine's player shows their pictures, different per tool.
TEST(LocalServiceCatalogue, DemoClipsPlay) {
  const QList<QString> tools{"baby_face_generator", "ai_age_changer"};
  QTemporaryDir dir;
  QList<QImage> frames;
  for (const QString& id : tools) {
    const QString path = dir.filePath(id + ".mp4");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(localservice::DemoContent::demoVideo(id));
    // Closing writes out what is still buffered, so the player opens a complete file.
    file.close();
    auto player = platform::VideoPlayer::make(path);
    // Connected before play(), so that an early failure is not missed and the wait below can end
    // on it instead of running its full 15 seconds.
    QSignalSpy failures(player.get(), &platform::VideoPlayer::failed);
    player->setMuted(true);
    player->play();
    ASSERT_TRUE(processEventsUntil([&] { return !player->currentFrame().isNull() || !failures.isEmpty(); }, 15000));
    ASSERT_TRUE(failures.isEmpty()) << failures.first().first().toString().toStdString();
    // Both frames get the same pixel format, so the comparison at the end is about the pictures
    // and not how the player delivers them.
    frames << player->currentFrame().convertToFormat(QImage::Format_RGB32);
  }
  EXPECT_EQ(frames[0].size(), QSize(360, 304));
  EXPECT_NE(frames[0], frames[1]);
}

// Bad replies given on the command line reach only their target, and a large one is still
// the answer it was: a catalogue that decodes, a clip that plays.
TEST(LocalServiceBadReplies, EachGoesToItsTargetAndALargeAnswerStaysValid) {
  QString unknown;
  // The message names the whole faulty item, "clips=forever", as either the target or the kind may
  // be what is wrong. The valid item before it does not save the list.
  EXPECT_FALSE(localservice::parseBadReplies("covers=endless,clips=forever", 1000, &unknown));
  EXPECT_EQ(unknown, "clips=forever");
  EXPECT_FALSE(localservice::parseBadReplies("chat=large", 1000, &unknown));
  EXPECT_FALSE(localservice::parseBadReplies("posters=endless", 1000, &unknown));
  EXPECT_EQ(unknown, "posters=endless");

  const qint64 large = 300000;
  TestKeys::installAppKeys();
  // The bad replies are part of the options and must be set before the service is constructed, so
  // this test builds the service itself and installs the keys first.
  localservice::Options options = ServiceHarness::options();
  const auto bad = localservice::parseBadReplies("result=endless, catalogue=large,clips=large", large);
  ASSERT_TRUE(bad);
  options.badReplies = *bad;
  // 64 << 20 is 67108864 bytes. The client has to reach its own length limit before the service
  // stops sending, or the result below would not end in the expected error.
  options.floodCapBytes = 64 << 20;
  localservice::LocalService service(options);
  ASSERT_TRUE(service.start());
  const QString base = service.baseUrl();

  // The catalogue, made that long by a member of its own, still decodes.
  const HttpResponse catalogue = postAndWait(base + "/i4/lensora/art_templates/x", jsonText(QJsonObject{{"language", "en"}}));
  // The length is that of the opened text in UTF-8 bytes, exactly the 300000 asked for, not of the
  // sealed reply.
  EXPECT_EQ(catalogue.content.toUtf8().size(), large);
  const QJsonObject answer = QJsonDocument::fromJson(catalogue.content.toUtf8()).object();
  EXPECT_EQ(answer["code"].toInt(), 1);
  EXPECT_FALSE(answer["data"].toObject()["lists"].toArray().isEmpty());
  // The tool list is no target: as it always is.
  const HttpResponse tools = postAndWait(base + "/i4/lensora/vorlix_tools/x", jsonText(QJsonObject{{"language", "en"}}));
  EXPECT_LT(tools.content.size(), 4096);

  // A result never ends; a cover is a cover.
  platform::UrlRequest get;
  // No job is created in this test: a bad reply goes by the kind of address, so any result picture
  // will do.
  get.url = QUrl(base + "/pictures/result/local-9.jpg");
  get.bodyKind = platform::BodyKind::Picture;
  const platform::UrlResult result = fetchAndWait(get, 60000);
  // Asserted rather than expected, because the next line reads the error.
  ASSERT_TRUE(result.error);
  EXPECT_EQ(result.error->code, platform::UrlError::DataLengthExceedsMaximum);
  EXPECT_FALSE(download(base + "/pictures/cover/101.jpg").isNull());

  // The clip ends in one "free" box and plays.
  get.url = QUrl(base + "/videos/ai_cartoon.mp4");
  get.bodyKind = platform::BodyKind::Clip;
  const QByteArray clip = fetchAndWait(get).data;
  ASSERT_EQ(clip.size(), large);
  const QByteArray demo = localservice::DemoContent::demoVideo("ai_cartoon");
  EXPECT_TRUE(clip.startsWith(demo));
  // The box size is a big-endian 32-bit number that counts its own 8-byte header. With a demo of
  // 50000 bytes it would be 300000 - 50000 = 250000, so the box ends exactly where the clip does.
  EXPECT_EQ(qFromBigEndian<quint32>(clip.constData() + demo.size()), quint32(large - demo.size()));
  // The type follows the 4-byte size. Players skip a "free" box, which is why the padding does not
  // disturb playback.
  EXPECT_EQ(clip.mid(demo.size() + 4, 4), "free");
  QTemporaryDir dir;
  QFile file(dir.filePath("large.mp4"));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(clip);
  file.close();
  auto player = platform::VideoPlayer::make(file.fileName());
  QSignalSpy failures(player.get(), &platform::VideoPlayer::failed);
  player->setMuted(true);
  player->play();
  ASSERT_TRUE(processEventsUntil([&] { return !player->currentFrame().isNull() || !failures.isEmpty(); }, 15000));
  EXPECT_TRUE(failures.isEmpty());
}

// Clients that walk away from a trickled answer (a user leaving a job that takes too long):
// the service goes on trickling to nobody, never into a socket already closed, and answers
// the next client.
TEST(LocalServiceTrickle, ClientsLeavingMidAnswerLeaveTheServiceServing) {
  ServiceHarness h;
  ASSERT_TRUE(h.started);
  h.service.setTrickle({Operation::Picture}, 1);
  const QUrl base(h.service.baseUrl());
  // A bare socket in each round, since the test has to decide when and how the connection ends.
  // The request is written by hand, and its blank line is what completes it.
  for (int i = 0; i < 40; ++i) {
    QTcpSocket client;
    client.connectToHost(base.host(), quint16(base.port()));
    ASSERT_TRUE(client.waitForConnected(5000));
    client.write("GET /pictures/cover/101.jpg HTTP/1.1\r\nHost: x\r\n\r\n");
    // Waits for the first bytes, so each client leaves while its answer is under way and not
    // before it has begun.
    ASSERT_TRUE(client.waitForReadyRead(5000));
    // Gone after a few bytes: half of them closed, half cut off at once.
    if (i % 2) client.abort(); else client.disconnectFromHost();
    // Pauses of 0 to 4 ms move the departures to different points of the trickle. Client 7, for
    // example, is aborted and followed by 2 ms of event handling.
    QTest::qWait(i % 5);
  }
  // Keeps the event loop running so the service can notice the last departures and carry on with
  // the answers it had begun.
  QTest::qWait(100);
  // An empty set of operations ends the trickling, so the last download is an ordinary one.
  h.service.setTrickle({});
  EXPECT_FALSE(download(h.url("/pictures/cover/101.jpg")).isNull());
}

TEST(LocalServiceUploads, ConfirmsOnlyAHeadFollowedByRecords) {
  ServiceHarness h;
  ASSERT_TRUE(h.started);
  // The head is a JSON object with a "device" member. "--&--" follows it, and each record is
  // closed by "--*--".
  const QString head = R"({"device":{"os":"linux"}})";
  struct Case {
    QString text;
    int code;
  };
  // Code 1 means confirmed, 0 refused. The second case carries the record mark inside a JSON
  // string, where it must not end the record.
  const Case cases[] = {
      {head + "--&--" + R"({"key1":"a","key2":"b","content":{},"runtime":{}})" + "--*--", 1},
      {head + "--&--" + R"({"key1":"a"})" + "--*--" + R"({"crash":"x --*-- y","runtime":{}})" + "--*--", 1},
      {head + "--&--" + "{}--*--", 1},
      {head + "--&--", 0},                                  // no record
      {R"({"dev":{}})" "--&--" "{}--*--", 0},               // no device head
      {head + "--&--" + R"({"key1":"a"})", 0},              // record not closed
      {head + "--&--" + R"({"key1":)" + "--*--", 0},        // record not JSON
      {R"({"key1":"a"})" "--*--", 0},                       // no head at all
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.toStdString());
    EXPECT_EQ(postJson(h.url("/i1/x"), QJsonDocument::fromJson("{}").object())["code"].toInt(), 0);
    const HttpResponse log = postAndWait(h.url("/i1/x"), c.text);
    // Both upload addresses get the same text and must judge it alike.
    const HttpResponse crash = postAndWait(h.url("/i2/x"), c.text);
    EXPECT_EQ(QJsonDocument::fromJson(log.content.toUtf8())["code"].toInt(-1), c.code);
    EXPECT_EQ(QJsonDocument::fromJson(crash.content.toUtf8())["code"].toInt(-1), c.code);
    // Refused uploads are recorded too, with the text exactly as it was sent.
    EXPECT_EQ(h.service.requests(Operation::CrashUpload).last().openedBody, c.text);
  }
  QList<QJsonObject> records;
  ASSERT_TRUE(localservice::DemoContent::parseUpload(cases[1].text, nullptr, &records));
  // Cutting at every "--*--" would break the crash record in two and give three pieces. Two
  // records with the crash text whole show that the mark inside the string was left alone.
  EXPECT_EQ(records.size(), 2);
  EXPECT_EQ(records[1]["crash"].toString(), "x --*-- y");
}

TEST(LocalServiceScripts, NextRepliesInOrderThenTheStandardAnswer) {
  ServiceHarness h;
  ASSERT_TRUE(h.started);
  // Scripted replies queue up per operation and are used once each. The third creation finds the
  // queue empty and gets a real task.
  h.service.scriptNext(Operation::TaskCreate, Reply::code(7001));
  h.service.scriptNext(Operation::TaskCreate, Reply::raw("garbage", 502));
  const QJsonObject record{{"api_type", "ai-ageify"}, {"photo_image", photo(Qt::gray)}, {"target_age", "30"}};
  const QString url = h.url("/i4/lensora/create_job/x");

  EXPECT_EQ(postAndWait(url, jsonText(record)).content, QStringLiteral(R"({"code":7001})"));
  const HttpResponse garbage = postAndWait(url, jsonText(record));
  EXPECT_EQ(garbage.statusCode, 502);
  EXPECT_EQ(garbage.content, QStringLiteral("garbage"));
  EXPECT_TRUE(postJson(url, record)["data"].toObject().contains("task_id"));

  // Plain or sealed, per call or for the whole service.
  platform::UrlRequest raw;
  raw.url = QUrl(h.url("/i4/lensora/vorlix_tools/x"));
  raw.method = "POST";
  // fetchAndWait sends the body as it stands, so it is sealed here. This also leaves the reply
  // unopened, which lets the test see whether it came as an envelope.
  raw.body = encryptEnvelope("{}");
  h.service.scriptNext(Operation::VorlixTools, Reply::standard().plain());
  EXPECT_FALSE(isEnvelope(QString::fromUtf8(fetchAndWait(raw).data)));
  // plain() held for a single reply, so the same request is answered sealed again.
  EXPECT_TRUE(isEnvelope(QString::fromUtf8(fetchAndWait(raw).data)));
  // Unlike plain(), this holds for the service from here on.
  h.service.setSealReplies(false);
  EXPECT_FALSE(isEnvelope(QString::fromUtf8(fetchAndWait(raw).data)));
}

TEST(LocalServiceScripts, ABodySealedForAnotherKeyIsRefusedAndRecordedAsUnopened) {
  ServiceHarness h;
  ASSERT_TRUE(h.started);
  platform::UrlRequest raw;
  raw.url = QUrl(h.url("/i0/x"));
  raw.method = "POST";
  // Sealed with the application's public key instead of the server's: a well-formed envelope, but
  // one the server's private key cannot open.
  raw.body = sealEnvelope("{}", TestKeys::app().publicPem);
  const platform::UrlResult r = fetchAndWait(raw);
  EXPECT_EQ(r.statusCode, 400);
  const auto sent = h.service.requests(Operation::Configuration);
  ASSERT_EQ(sent.size(), 1);
  // The two flags are separate: the body was recognised as an envelope although it could not be
  // opened.
  EXPECT_TRUE(sent[0].wasEnvelope);
  EXPECT_FALSE(sent[0].opened);

  // A body sent in the clear is refused as well: the service only reads envelopes.
  raw.body = R"({"version":1})";
  EXPECT_EQ(fetchAndWait(raw).statusCode, 400);
}

TEST(LocalServiceProgram, RunsStandaloneWithTheDevelopmentKeysOrGivenOnes) {
  const QString program = QStringLiteral(PELLORA_TEST_BINARY_DIR "/pellora-localservice");
  ASSERT_TRUE(QFile::exists(program));
  QTemporaryDir dir;
  const QString serverKey = dir.filePath("server.pem"), appKey = dir.filePath("app.pem");
  // The program needs the server's private and the application's public half. The test, acting as
  // the application, uses the other two. Each file is closed at the end of its round, before the
  // program reads it.
  for (const auto& [path, pem] : {std::pair{serverKey, TestKeys::server().privatePem},
                                  std::pair{appKey, TestKeys::app().publicPem}}) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(pem.toUtf8());
  }
  const std::string missing = missingLocalHalves();
  struct Case {
    const char* name;
    QStringList extraArgs;
    QString serverPublic;
    QString appPrivate;
  };
  // Each row pairs the program's keys with the client halves that fit them. The given keys must
  // come first, because the second row may skip the rest of the test.
  const Case cases[] = {
      {"given keys", {"--server-private-key", serverKey, "--app-public-key", appKey}, TestKeys::server().publicPem,
       TestKeys::app().privatePem},
      {"the build's keys", {}, BuildSettings::kServerPublicKeyPem, BuildSettings::kAppPrivateKeyPem},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QProcess service;
    // Port 0 lets the system choose a free port, so the address has to be read from the program's
    // first line of output.
    service.start(program, QStringList{"--port", "0", "--quiet"} + c.extraArgs);
    ASSERT_TRUE(service.waitForStarted(10000));
    if (c.extraArgs.isEmpty() && !missing.empty()) {
      // No halves to fall back on: the program stops at once and says what to pass.
      ASSERT_TRUE(service.waitForFinished(10000));
      EXPECT_EQ(service.exitCode(), 2);
      EXPECT_TRUE(service.readAllStandardOutput().isEmpty());
      EXPECT_EQ(service.readAllStandardError().trimmed().toStdString(), "pellora-localservice: " + missing);
      // The skip leaves the whole test, not just this round.
      GTEST_SKIP() << missing;
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return service.canReadLine(); }, 10000));
    const QString base = QString::fromUtf8(service.readLine()).trimmed();
    EXPECT_TRUE(base.startsWith("http://127.0.0.1:"));

    // These keys are shared by the whole process, so they must be set again in each round before
    // anything is posted. With the wrong pair neither side could open what the other sent.
    UtilsEncrypt::setServerPublicKey(c.serverPublic);
    UtilsEncrypt::setAppPrivateKey(c.appPrivate);
    const HttpResponse r = postAndWait(base + "/i0/x", "{}");
    EXPECT_EQ(r.statusCode, 200);
    EXPECT_TRUE(QJsonDocument::fromJson(r.content.toUtf8()).object().contains("ab_test")) << r.content.toStdString();
    service.terminate();
    // Waits for the end, so the process object is not destroyed while its program still runs.
    service.waitForFinished(5000);
  }
}

// A mistake in the options is named whatever the keys: those of the build (which a build
// given keys of its own may lack) or a key file that cannot be read.
TEST(LocalServiceProgram, RefusesAnUnknownJobOutcome) {
  // The first run passes no keys, the second a key file that does not exist. Both must report the
  // outcome, so the program has to check its options before it looks at the keys.
  const QStringList keyArgs[] = {{}, {"--server-private-key", "/nonexistent/server.pem"}};
  for (const QStringList& keys : keyArgs) {
    SCOPED_TRACE(keys.join(' ').toStdString());
    QProcess service;
    service.start(QStringLiteral(PELLORA_TEST_BINARY_DIR "/pellora-localservice"),
                  QStringList{"--port", "0", "--quiet", "--job-outcome", "done,sometimes"} + keys);
    ASSERT_TRUE(service.waitForFinished(10000));
    EXPECT_EQ(service.exitCode(), 2);
    const QByteArray error = service.readAllStandardError();
    // Only the bad name is reported: "done" before it is accepted, but does not let the program
    // start.
    EXPECT_TRUE(error.contains("unknown job outcome \"sometimes\"")) << error.toStdString();
  }
}

TEST(LocalServiceKeys, AMissingHalfIsNamedWithWhatGivesIt) {
  struct Case {
    const char* name;
    bool serverPrivate, appPublic;
    // Both lists are checked, so a message that names a half which is present fails just like one
    // that leaves out a missing half.
    QStringList named, notNamed;
  };
  const QStringList serverNames{"--server-private-key", "PELLORA_LOCAL_SERVER_PRIVATE_KEY"};
  const QStringList appNames{"--app-public-key", "PELLORA_LOCAL_APP_PUBLIC_KEY"};
  const Case cases[] = {
      {"both halves", true, true, {}, serverNames + appNames},
      {"no server half", false, true, serverNames, appNames},
      {"no application half", true, false, appNames, serverNames},
      {"neither", false, false, serverNames + appNames, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A half that is not set below stays as default options have it, and missingKeys must count it
    // as missing.
    localservice::Options options;
    if (c.serverPrivate) options.serverPrivateKeyPem = TestKeys::server().privatePem;
    if (c.appPublic) options.appPublicKeyPem = TestKeys::app().publicPem;
    const QString message = localservice::missingKeys(options);
    // The message is empty exactly when both halves are there, so callers can use it as the test
    // for missing keys.
    EXPECT_EQ(message.isEmpty(), c.named.isEmpty());
    for (const QString& n : c.named) EXPECT_TRUE(message.contains(n)) << n.toStdString();
    for (const QString& n : c.notNamed) EXPECT_FALSE(message.contains(n)) << n.toStdString();
  }
}

}  // namespace
