// Job creation: the user's photos are scaled, encoded and sealed off the main thread, posted
// to the job service, and the task id (or the error) comes back on the main queue.
#include <QBuffer>
#include <QDateTime>
#include <QImageWriter>
#include <QLocale>
#include <QUrl>
#include <QUuid>

#include <chrono>
#include <cmath>
#include <latch>

#include "API/API.h"
#include "API/ArtTask.h"
#include "Core/DeviceIdentity.h"
#include "Core/EventTimeFormatter.h"
#include "Core/FeatureLog.h"
#include "Core/UtilsHttp.h"
#include "Core/UtilsStore.h"
#include "QN/UtilsMediation.h"
#include "envelope/Base64.h"
#include "platform/foundation/Dispatch.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kTaskCreateName = "taskCreate(_:image:templateId:templateImage:gender:targetAge:completion:)";
constexpr int kTimeoutMs = 90000;

QSizeF screenPixels() {
  const qreal scale = UtilsStore::screenScale();
  return {UtilsStore::screenWidth() * scale, UtilsStore::screenHeight() * scale};
}

double mebibytes(qsizetype bytes) { return double(bytes) / 1024.0 / 1024.0; }

// The shortest decimal text that reads back as the same double.
QString shortestText(double value) { return QString::number(value, 'g', QLocale::FloatingPointShortest); }

API::TaskCreateError unknownError(qint64 code = 0) { return {QString(), code, QStringLiteral("Unknown error!")}; }

struct PreparedPhoto {
  QSize original;
  QSize sent;
  bool redrawn = false;
  QByteArray jpeg;    // quality 0.8; empty when the photo does not encode
  QByteArray base64;  // of `jpeg`

  bool encodes() const { return !jpeg.isEmpty(); }
};

PreparedPhoto preparePhoto(const QImage& image) {
  PreparedPhoto photo;
  photo.original = image.size();
  QImage sent = image;
  if (!image.isNull() && API::isGreatThanScreen(image)) {
    sent = API::scaledToScreen(image);
    photo.redrawn = true;
  }
  photo.sent = sent.size();
  photo.jpeg = API::jpegData(sent, 0.8);
  if (photo.encodes()) photo.base64 = Base64::encode(photo.jpeg);
  return photo;
}

QString sizeText(const QSize& s) { return QStringLiteral("%1x%2").arg(s.width()).arg(s.height()); }

QString scalingText(const std::optional<PreparedPhoto>& photo) {
  if (!photo) return QStringLiteral("nil");
  return sizeText(photo->original) + QStringLiteral("->") + sizeText(photo->sent) +
         (photo->redrawn ? QStringLiteral("(redrawn)") : QString());
}

void appendJsonString(QByteArray& out, QByteArrayView utf8) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  for (const char c : utf8) {
    const auto u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (u < 0x20) {
      out += "\\u00";
      out += kHex[u >> 4];
      out += kHex[u & 0xF];
    } else {
      out += c;
    }
  }
  out += '"';
}

// Writes the record as compact JSON in member order, and beside it the text the debug
// lines show: the same members, photos by their length only (never a face's Base64).
class RecordWriter {
 public:
  explicit RecordWriter(qsizetype photoBytes) { json_.reserve(photoBytes + 512); }

  void text(const char* key, const QString& value) {
    const QByteArray utf8 = value.toUtf8();
    member(key);
    appendJsonString(json_, utf8);
    shown_ << QStringLiteral("%1: %2").arg(QLatin1String(key), value);
  }
  void photo(const char* key, const QByteArray& base64) {
    member(key);
    json_ += '"';
    json_ += base64;  // Base64 needs no escaping
    json_ += '"';
    shown_ << QStringLiteral("%1: <%2 characters>").arg(QLatin1String(key)).arg(base64.size());
  }
  void integer(const char* key, qint64 value) {
    member(key);
    json_ += QByteArray::number(value);
    shown_ << QStringLiteral("%1: %2").arg(QLatin1String(key)).arg(value);
  }

  QByteArray json() const { return json_ + '}'; }
  QString shown() const { return QLatin1Char('{') + shown_.join(QStringLiteral(", ")) + QLatin1Char('}'); }

 private:
  void member(const char* key) {
    json_ += json_.isEmpty() ? '{' : ',';
    appendJsonString(json_, key);
    json_ += ':';
  }
  QByteArray json_;
  QStringList shown_;
};

void deliver(const API::TaskCreateCompletion& completion, API::TaskCreateResult result) {
  if (completion) completion(result);
}

void handleReply(const UtilsHttp::EnvelopedReply& reply, Clock::time_point start, API::TaskCreateType type,
                 const API::TaskCreateCompletion& completion) {
  const platform::UrlResult& result = reply.result;
  // Every reply, failures included, first records how long the creation took.
  const qint64 ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
  FeatureLog::log(FeatureEvent::selectphoto, FeatureAction::success,
                  {{QStringLiteral("duration"), QString::number(ms) + QStringLiteral("ms")}});

  if (result.error) {
    deliver(completion, {{}, API::TaskCreateError{QString(), result.error->code, result.error->localizedDescription}});
    return;
  }
  if (!result.hasResponse || result.statusCode < 200 || result.statusCode > 299) {
    deliver(completion, {{}, API::TaskCreateError{QString(), 0, QStringLiteral("Server error!")}});
    return;
  }
  if (result.data.isEmpty() || !reply.isUtf8) {
    deliver(completion, {{}, unknownError()});
    return;
  }
  const std::optional<BaseBean<ArtTask>> bean = decodeJSON<BaseBean<ArtTask>>(reply.opened);
  if (!bean) {
    deliver(completion, {{}, unknownError()});
    return;
  }
  // The id alone decides: the service's code is read only to explain a reply without one.
  if (bean->data && bean->data->task_id) {
    const QString taskId = *bean->data->task_id;
    FeatureLog::log(FeatureEvent::api_swapface, FeatureAction::request,
                    {{QStringLiteral("task_id"), taskId},
                     {QStringLiteral("api_name"), API::rawValue(type)},
                     {QStringLiteral("request_time"), eventTimeFormatter().string(QDateTime::currentDateTimeUtc())}});
    deliver(completion, {taskId, std::nullopt});
  } else {
    deliver(completion, {{}, unknownError(bean->code.value_or(0))});
  }
  debugLog(reply.text, __FILE__, kTaskCreateName);
}

}  // namespace

QByteArray API::jpegData(const QImage& image, double quality) {
  if (image.isNull()) return {};
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, "jpeg");
  writer.setQuality(int(std::lround(std::clamp(quality, 0.0, 1.0) * 100.0)));
  if (!writer.write(image)) return {};
  return bytes;
}

bool API::isGreatThanScreen(const QImage& image) {
  // Either test alone makes the answer true; the width test is free, while the size test
  // encodes the whole photo, so it runs only when the width does not already decide.
  if (image.width() > screenPixels().width()) return true;
  const double size = mebibytes(jpegData(image, 1.0).size());
  debugLog(QStringLiteral("face_image_size ") + shortestText(size), __FILE__, "isGreatThanScreen");
  return size > 0.5;
}

QImage API::scaledToScreen(const QImage& image) {
  if (image.isNull()) return {};
  const QSizeF screen = screenPixels();
  const double w = image.width();
  const double h = image.height();
  const double s = std::min(screen.width() / w, screen.height() / h);
  // Whole pixels, rounding up as a bitmap context of a fractional size does; the small
  // allowance keeps 1170.0000001 from becoming 1171.
  const auto pixels = [](double v) { return std::max(1, int(std::ceil(v - 1e-6))); };
  return image.scaled(pixels(w * s), pixels(h * s), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

API::TaskCreatePreparation API::prepareTaskCreate(TaskCreateType type, const QImage& image,
                                                  std::optional<qint64> templateId,
                                                  const std::optional<QImage>& templateImage,
                                                  std::optional<TaskCreateGender> gender,
                                                  const std::optional<QString>& targetAge) {
  TaskCreatePreparation out;
  // Every flow passes these; a call without them is a programming error. Outside debug
  // builds it fails like a photo that does not encode rather than sending a bad job.
  if (type == TaskCreateType::aiBaby && !gender) {
    Q_ASSERT_X(false, "taskCreate", "gender is nil");
    out.error = unknownError();
    return out;
  }
  if (type == TaskCreateType::ageChanger && !targetAge) {
    Q_ASSERT_X(false, "taskCreate", "targetAge is nil");
    out.error = unknownError();
    return out;
  }

  // The two photos are prepared side by side, on the imaging pool: Qt's smooth scaler
  // runs a large picture on one core when called from a global-queue thread. The job body
  // waits here for its photos.
  PreparedPhoto first;
  std::optional<PreparedPhoto> second;
  if (templateImage) second.emplace();
  std::latch done(second ? 2 : 1);
  platform::Dispatch::imaging([&] {
    first = preparePhoto(image);
    done.count_down();
  });
  if (second) {
    platform::Dispatch::imaging([&] {
      *second = preparePhoto(*templateImage);
      done.count_down();
    });
  }
  done.wait();

  out.scalingDescription = scalingText(first) + QLatin1Char(' ') + scalingText(second);
  if (!first.encodes()) {
    out.error = unknownError();
    return out;
  }
  const bool secondEncodes = second && second->encodes();
  // A baby needs both parents: without the father's photo there is nothing to send.
  if (type == TaskCreateType::aiBaby && !secondEncodes) {
    out.error = unknownError();
    return out;
  }

  const QString faceSize = shortestText(mebibytes(first.jpeg.size()));
  RecordWriter record(first.base64.size() + (secondEncodes ? second->base64.size() : 0));
  record.text("request_id", UtilsMediation::makeRequestId());
  record.text("device_id", deviceId());
  record.text("api_type", rawValue(type));
  switch (type) {
    case TaskCreateType::aiBaby:
      record.text("gender", rawValue(*gender));
      record.photo("dad_image", second->base64);
      record.photo("mom_image", first.base64);
      out.uploadEvent = QVariantMap{{QStringLiteral("face_image_size"), faceSize},
                                    {QStringLiteral("custom_image_size"), shortestText(mebibytes(second->jpeg.size()))}};
      break;
    case TaskCreateType::ageChanger:
      record.photo("photo_image", first.base64);
      record.text("target_age", *targetAge);
      out.uploadEvent = QVariantMap{{QStringLiteral("face_image_size"), faceSize}};
      break;
    case TaskCreateType::faceSwap:
      record.photo("swap_image", first.base64);
      if (templateId) record.integer("template_id", *templateId);
      record.integer("template_source", templateImage ? 2 : 1);
      if (secondEncodes) {
        record.photo("template_image", second->base64);
        out.uploadEvent =
            QVariantMap{{QStringLiteral("face_image_size"), faceSize},
                        {QStringLiteral("custom_image_size"), shortestText(mebibytes(second->jpeg.size()))}};
      } else {
        out.uploadEvent = QVariantMap{{QStringLiteral("face_image_size"), faceSize}};
      }
      break;
  }
  out.record = record.json();
  out.description = record.shown();
  return out;
}

void API::taskCreate(TaskCreateType type, const QImage& image, std::optional<qint64> templateId,
                     std::optional<QImage> templateImage, std::optional<TaskCreateGender> gender,
                     std::optional<QString> targetAge, const QObject* context, TaskCreateCompletion completion) {
  const Clock::time_point start = Clock::now();
  const platform::BoundContext asker(context);
  platform::Dispatch::global([=, completion = std::move(completion)] {
    // A screen popped before its photos were even prepared is not sent for.
    if (asker.isGone()) return;
    const TaskCreatePreparation prepared =
        prepareTaskCreate(type, image, templateId, templateImage, gender, targetAge);
    debugLog(prepared.scalingDescription, __FILE__, kTaskCreateName);
    if (prepared.error) {
      platform::Dispatch::main(asker, [completion, error = *prepared.error] { deliver(completion, {{}, error}); });
      return;
    }
    if (prepared.uploadEvent) FeatureLog::log(FeatureEvent::selectphoto, FeatureAction::upload, *prepared.uploadEvent);

    UtilsHttp::EnvelopedRequest request;
    request.url = QUrl(API(task_create).rawValue());
    request.json = prepared.record;
    request.timeoutMs = kTimeoutMs;
    // The header announces multipart content although the body is the envelope alone:
    // that is what the service reads.
    request.contentType =
        "multipart/form-data; boundary=" + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().toLatin1();
    debugLog(prepared.description, __FILE__, kTaskCreateName);
    UtilsHttp::postEnvelope(std::move(request), asker, [start, type, completion](const UtilsHttp::EnvelopedReply& reply) {
      handleReply(reply, start, type, completion);
    });
  });
}
