// Job creation: photo scaling, the record of each job kind, the replies of the service and
// the events around them, against the local service.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImageWriter>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>

#include <mutex>

#include "API/API.h"
#include "Core/DeviceIdentity.h"
#include "Core/UtilsLog.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/media/PhotoReader.h"
#include "support/ExifJpeg.h"
#include "support/ScopedShared.h"
#include "support/ServiceHarness.h"
#include "support/ServiceRedirect.h"

namespace {

using localservice::Operation;
using localservice::Reply;
using Type = API::TaskCreateType;
using Gender = API::TaskCreateGender;

// A photo whose JPEG size follows `noise`: a smooth ramp with per-pixel noise on top.
QImage photo(int w, int h, int noise, QRgb tint = qRgb(0, 0, 128), quint32 seed = 1) {
  QImage image(w, h, QImage::Format_RGB32);
  QRandomGenerator random(seed);
  for (int y = 0; y < h; ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < w; ++x) {
      const int n = noise ? int(random.bounded(noise)) : 0;
      line[x] = qRgb((x / 4 + n + qRed(tint)) & 255, (y / 3 + n + qGreen(tint)) & 255, (qBlue(tint) + n) & 255);
    }
  }
  return image;
}

QImage solid(int w, int h, QColor color) {
  QImage image(w, h, QImage::Format_RGB32);
  image.fill(color);
  return image;
}

double jpegMiB(const QImage& image, double quality) {
  return double(API::jpegData(image, quality).size()) / 1024.0 / 1024.0;
}

// The phone of the examples: 390x844 points at scale 3, a 1170x2532 pixel screen.
class PhoneScreen {
 public:
  PhoneScreen() {
    platform::DeviceProfile p;
    p.pointSize = QSize(390, 844);
    p.scale = 3.0;
    platform::DeviceProfile::setCurrentForTesting(p);
  }
  ~PhoneScreen() { platform::DeviceProfile::resetForTesting(); }
};

TEST(TaskCreateScaling, PhotosLargerThanTheScreenAreRedrawnToFitIt) {
  PhoneScreen screen;
  const QImage heavySmall = photo(780, 520, 128);
  const QImage lightNarrow = photo(1000, 700, 8);
  // The fixtures are what their names say.
  ASSERT_GT(jpegMiB(heavySmall, 1.0), 0.5);
  ASSERT_LT(jpegMiB(heavySmall, 1.0), 0.7);
  ASSERT_GT(jpegMiB(lightNarrow, 1.0), 0.3);
  ASSERT_LT(jpegMiB(lightNarrow, 1.0), 0.5);
  struct Case {
    const char* what;
    QImage image;
    bool great;
    QSize sent;
  };
  const Case cases[] = {
      {"3900x2600 is scaled down by 0.3", solid(3900, 2600, Qt::gray), true, {1170, 780}},
      {"780x520 at 0.6 MiB is enlarged by 1.5", heavySmall, true, {1170, 780}},
      {"1000 wide at 0.4 MiB is sent as it is", lightNarrow, false, {1000, 700}},
      {"a light photo narrower than the screen is not measured by its height", solid(1000, 5064, Qt::gray), false,
       {1000, 5064}},
      {"a wide panorama is bounded by the width", solid(7020, 1000, Qt::gray), true, {1170, 167}},
      {"exactly the screen width is not wider", solid(1170, 100, Qt::gray), false, {1170, 100}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(API::isGreatThanScreen(c.image), c.great);
    const QImage sent = c.great ? API::scaledToScreen(c.image) : c.image;
    EXPECT_EQ(sent.size(), c.sent);
  }
}

TEST(TaskCreateScaling, PhotosAreReadUpright) {
  // A 40x20 JPEG tagged "rotate 90 clockwise" (EXIF orientation 6) shows 20x40.
  const QByteArray jpeg = withExifOrientation(API::jpegData(solid(40, 20, Qt::red), 0.9), 6);
  EXPECT_EQ(platform::PhotoReader::fromData(jpeg).size(), QSize(20, 40));
  QTemporaryDir dir;
  QFile file(dir.filePath("p.jpg"));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(jpeg);
  file.close();
  EXPECT_EQ(platform::PhotoReader::read(file.fileName()).size(), QSize(20, 40));
  EXPECT_TRUE(platform::PhotoReader::read(dir.filePath("missing.jpg")).isNull());
}

struct Event {
  QString key1, key2;
  QVariantMap params;
  bool onMainThread;
};

// The local service behind the job address, a phone screen, and the events and debug
// lines of the run.
class TaskCreate : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(h_.started);
    platform::UserDefaults::resetStandardForTesting(dir_.filePath("defaults.json"));
    UtilsLog::setSinkForTesting([this](const QString& k1, const QString& k2, const QVariantMap& p) {
      std::lock_guard lock(mutex_);
      events_.append({k1, k2, p, QThread::currentThread() == qApp->thread()});
    });
    setDebugSinkForTesting([this](const QString& line) {
      std::lock_guard lock(mutex_);
      debugLines_ << line;
    });
  }
  void TearDown() override {
    UtilsLog::setSinkForTesting({});
    setDebugSinkForTesting({});
    platform::UserDefaults::resetStandardForTesting();
  }

  struct Outcome {
    int calls = 0;
    bool onMainThread = true;
    API::TaskCreateResult result;
  };

  Outcome create(Type type, const QImage& image, std::optional<qint64> templateId = std::nullopt,
                 std::optional<QImage> templateImage = std::nullopt, std::optional<Gender> gender = std::nullopt,
                 std::optional<QString> targetAge = std::nullopt) {
    Outcome out;
    bool returned = false;
    API::taskCreate(type, image, templateId, templateImage, gender, targetAge, &asker_, [&](const API::TaskCreateResult& r) {
      ++out.calls;
      out.onMainThread = out.onMainThread && returned && QThread::currentThread() == qApp->thread();
      out.result = r;
    });
    returned = true;
    processEventsUntil([&] { return out.calls > 0; }, 20000);
    processEventsUntil([] { return false; }, 30);
    return out;
  }

  QList<Event> events(const QString& key1, const QString& key2) {
    std::lock_guard lock(mutex_);
    QList<Event> found;
    for (const Event& e : events_)
      if (e.key1 == key1 && e.key2 == key2) found << e;
    return found;
  }
  int eventCount() {
    std::lock_guard lock(mutex_);
    return int(events_.size());
  }
  void clearEvents() {
    std::lock_guard lock(mutex_);
    events_.clear();
    debugLines_.clear();
  }
  QStringList debugLines() {
    std::lock_guard lock(mutex_);
    return debugLines_;
  }

  PhoneScreen screen_;
  QObject asker_;  // the screen that asks
  QTemporaryDir dir_;
  ServiceHarness h_;
  ServiceRedirect redirect_{h_.service.baseUrl()};
  std::mutex mutex_;
  QList<Event> events_;
  QStringList debugLines_;
};

QImage sentPhoto(const QJsonObject& record, const char* key) {
  return QImage::fromData(QByteArray::fromBase64(record.value(QLatin1String(key)).toString().toLatin1()), "JPEG");
}

QString sizeText(const QJsonObject& record, const char* key) {
  const double mib = double(QByteArray::fromBase64(record.value(QLatin1String(key)).toString().toLatin1()).size()) /
                     1024.0 / 1024.0;
  return QString::number(mib, 'g', QLocale::FloatingPointShortest);
}

// Mostly red, mostly blue: which photo went where.
bool isReddish(const QImage& image) {
  const QColor c = image.pixelColor(image.width() / 2, image.height() / 2);
  return c.red() > 200 && c.blue() < 60;
}
bool isBluish(const QImage& image) {
  const QColor c = image.pixelColor(image.width() / 2, image.height() / 2);
  return c.blue() > 200 && c.red() < 60;
}

TEST_F(TaskCreate, TheRecordOfEachKind) {
  const QImage face = solid(3900, 2600, Qt::red);
  const QImage other = solid(600, 800, Qt::blue);
  struct Case {
    const char* what;
    Type type;
    std::optional<qint64> templateId;
    std::optional<QImage> second;
    std::optional<Gender> gender;
    std::optional<QString> age;
    QStringList keys;  // besides request_id, device_id, api_type
    QJsonObject values;
    const char* first;   // where the face went
    const char* secondKey;  // where the second photo went
  };
  const Case cases[] = {
      {"template face swap", Type::faceSwap, 12, std::nullopt, std::nullopt, std::nullopt,
       {"swap_image", "template_id", "template_source"},
       {{"api_type", "face-swap"}, {"template_id", 12}, {"template_source", 1}},
       "swap_image", nullptr},
      {"custom face swap", Type::faceSwap, std::nullopt, other, std::nullopt, std::nullopt,
       {"swap_image", "template_source", "template_image"},
       {{"api_type", "face-swap"}, {"template_source", 2}},
       "swap_image", "template_image"},
      {"baby face", Type::aiBaby, std::nullopt, other, Gender::suprise, std::nullopt,
       {"gender", "dad_image", "mom_image"},
       {{"api_type", "ai-baby"}, {"gender", "suprise"}},
       "mom_image", "dad_image"},
      {"age change", Type::ageChanger, std::nullopt, std::nullopt, std::nullopt, QStringLiteral("40"),
       {"photo_image", "target_age"},
       {{"api_type", "ai-ageify"}, {"target_age", "40"}},
       "photo_image", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    h_.service.clearRequests();
    clearEvents();
    const Outcome out = create(c.type, face, c.templateId, c.second, c.gender, c.age);
    ASSERT_EQ(out.calls, 1);
    EXPECT_TRUE(out.result.isSuccess());
    EXPECT_TRUE(out.result.taskId.startsWith("local-"));

    const auto sent = h_.service.requests(Operation::TaskCreate);
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0].method, "POST");
    EXPECT_TRUE(sent[0].opened);
    EXPECT_TRUE(QRegularExpression("^multipart/form-data; boundary=[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}$")
                    .match(QString::fromLatin1(sent[0].header("Content-Type")))
                    .hasMatch())
        << sent[0].header("Content-Type").toStdString();
    const QJsonObject record = sent[0].json();
    QStringList keys = record.keys();
    keys.sort();
    QStringList expected = c.keys + QStringList{"request_id", "device_id", "api_type"};
    expected.sort();
    EXPECT_EQ(keys, expected);
    for (auto it = c.values.begin(); it != c.values.end(); ++it) EXPECT_EQ(record.value(it.key()), it.value()) << it.key().toStdString();
    EXPECT_TRUE(QRegularExpression("^[0-9a-f]{32}$").match(record.value("request_id").toString()).hasMatch());
    EXPECT_EQ(record.value("device_id").toString(), deviceId());

    // The face was scaled to the screen and encoded; the second photo went where it belongs.
    const QImage sentFace = sentPhoto(record, c.first);
    EXPECT_EQ(sentFace.size(), QSize(1170, 780));
    EXPECT_TRUE(isReddish(sentFace));
    if (c.secondKey) {
      const QImage sentOther = sentPhoto(record, c.secondKey);
      EXPECT_EQ(sentOther.size(), QSize(600, 800));
      EXPECT_TRUE(isBluish(sentOther));
    }

    const QList<Event> uploads = events("selectphoto", "upload");
    ASSERT_EQ(uploads.size(), 1);
    QVariantMap sizes{{"face_image_size", sizeText(record, c.first)}};
    if (c.secondKey) sizes.insert("custom_image_size", sizeText(record, c.secondKey));
    EXPECT_EQ(uploads[0].params, sizes);
  }
}

TEST_F(TaskCreate, RepliesOfTheService) {
  quint16 deadPort = 0;
  {
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    deadPort = probe.serverPort();
  }
  const QJsonObject id42{{"code", 0}, {"data", QJsonObject{{"task_id", "42"}}}};
  struct Case {
    const char* what;
    std::optional<Reply> reply;  // none: nobody listens
    QString taskId;              // empty: an error
    qint64 code;
    QString message;
  };
  const Case cases[] = {
      {"the service's own answer, sealed", Reply::standard(), "local-", 0, ""},
      {"code 0 with a task id", Reply::object(id42).plain(), "42", 0, ""},
      {"code 0 with a task id, sealed", Reply::object(id42).sealedReply(), "42", 0, ""},
      {"swap limit", Reply::code(7001), "", 7001, "Unknown error!"},
      {"code 1 without a task id", Reply::object(QJsonObject{{"code", 1}, {"data", QJsonObject{}}}), "", 1,
       "Unknown error!"},
      {"no code and no task id", Reply::raw("{}"), "", 0, "Unknown error!"},
      {"404 with a task id", Reply::object(id42, 404), "", 0, "Server error!"},
      {"500", Reply::raw("oops", 500), "", 0, "Server error!"},
      {"200 that is not JSON", Reply::raw("<html>busy</html>"), "", 0, "Unknown error!"},
      {"200 without a body", Reply::empty(), "", 0, "Unknown error!"},
      {"200 that is not UTF-8", Reply::raw(QByteArray("{\"code\":1,\xfe}")), "", 0, "Unknown error!"},
      {"quoted code", Reply::raw(R"({"code":"1","data":{"task_id":"42"}})"), "", 0, "Unknown error!"},
      {"no server", std::nullopt, "", -1004, "Could not connect to the server."},
  };
  const QImage face = solid(300, 300, Qt::red);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    clearEvents();
    std::optional<ServiceRedirect> dead;
    if (c.reply) {
      h_.service.scriptNext(Operation::TaskCreate, *c.reply);
    } else {
      dead.emplace(QStringLiteral("http://127.0.0.1:%1").arg(deadPort));
    }
    const Outcome out = create(Type::faceSwap, face, 5);
    EXPECT_EQ(out.calls, 1);
    EXPECT_TRUE(out.onMainThread);
    if (!c.taskId.isEmpty()) {
      EXPECT_TRUE(out.result.isSuccess());
      EXPECT_TRUE(out.result.taskId.startsWith(c.taskId)) << out.result.taskId.toStdString();
    } else {
      ASSERT_FALSE(out.result.isSuccess());
      EXPECT_EQ(out.result.error->code, c.code);
      EXPECT_EQ(out.result.error->localizedDescription, c.message);
      EXPECT_TRUE(out.result.error->domain.isEmpty());
    }
    // The duration comes with every reply, on the main thread.
    const QList<Event> durations = events("selectphoto", "success");
    ASSERT_EQ(durations.size(), 1);
    EXPECT_TRUE(durations[0].onMainThread);
    EXPECT_TRUE(QRegularExpression("^\\d+ms$").match(durations[0].params.value("duration").toString()).hasMatch());
    // The creation event only with a task id.
    const QList<Event> created = events("api_swapface", "request");
    ASSERT_EQ(created.size(), c.taskId.isEmpty() ? 0 : 1);
    if (!created.isEmpty()) {
      EXPECT_EQ(created[0].params.value("task_id").toString(), out.result.taskId);
      EXPECT_EQ(created[0].params.value("api_name").toString(), "face-swap");
      EXPECT_TRUE(QRegularExpression("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3}$")
                      .match(created[0].params.value("request_time").toString())
                      .hasMatch());
    }
  }
}

TEST_F(TaskCreate, PhotosThatDoNotEncodeFailAtOnceAndSendNothing) {
  const QImage face = solid(300, 300, Qt::red);
  struct Case {
    const char* what;
    Type type;
    QImage first;
    std::optional<QImage> second;
    std::optional<Gender> gender;
    std::optional<QString> age;
  };
  const Case cases[] = {
      {"face swap without a face", Type::faceSwap, QImage(), std::nullopt, std::nullopt, std::nullopt},
      {"age change without a photo", Type::ageChanger, QImage(), std::nullopt, std::nullopt, "30"},
      {"baby without the mother's photo", Type::aiBaby, QImage(), face, Gender::boy, std::nullopt},
      {"baby whose father's photo does not encode", Type::aiBaby, face, QImage(), Gender::girl, std::nullopt},
      {"baby without the father's photo", Type::aiBaby, face, std::nullopt, Gender::girl, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    clearEvents();
    const Outcome out = create(c.type, c.first, std::nullopt, c.second, c.gender, c.age);
    EXPECT_EQ(out.calls, 1);
    EXPECT_TRUE(out.onMainThread);
    ASSERT_FALSE(out.result.isSuccess());
    EXPECT_EQ(out.result.error->code, 0);
    EXPECT_EQ(out.result.error->localizedDescription, "Unknown error!");
    EXPECT_EQ(eventCount(), 0);  // neither the upload nor the duration
  }
  EXPECT_TRUE(h_.service.requests(Operation::TaskCreate).isEmpty());
}

TEST_F(TaskCreate, DebugLinesShowPhotosByLengthOnly) {
  const Outcome out = create(Type::aiBaby, photo(400, 300, 64, qRgb(200, 0, 0)), std::nullopt,
                             photo(400, 300, 64, qRgb(0, 0, 200), 2), Gender::boy);
  ASSERT_TRUE(out.result.isSuccess());
  const QJsonObject record = h_.service.requests(Operation::TaskCreate).value(0).json();
  const QString mom = record.value("mom_image").toString();
  const QString dad = record.value("dad_image").toString();
  ASSERT_GT(mom.size(), 1000);
  const QStringList lines = debugLines();
  bool described = false;
  for (const QString& line : lines) {
    EXPECT_FALSE(line.contains(QStringView(mom).mid(200, 64))) << "a face in a debug line";
    EXPECT_FALSE(line.contains(QStringView(dad).mid(200, 64))) << "a face in a debug line";
    described = described || line.contains(QStringLiteral("mom_image: <%1 characters>").arg(mom.size()));
  }
  EXPECT_TRUE(described);
}

}  // namespace
