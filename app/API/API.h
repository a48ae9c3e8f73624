#pragma once
// The job service's client: its endpoint table (and the two outside pages), the options a
// job request carries, the raw enveloped POST, the typed request with its reply cache, and
// the one decoder of the service's replies.

#include <QHash>
#include <QImage>
#include <QList>
#include <QString>
#include <QVariantMap>

class QObject;

#include <functional>
#include <optional>

#include "API/BaseBean.h"
#include "Core/DebugLog.h"
#include "platform/foundation/JSONDecoder.h"

// The one decoder of job-service replies and chat blocks: none (after one console line
// naming the text and the reason) when `text` is not a `T`.
template <platform::JSONDecodable T>
std::optional<T> decodeJSON(const QString& text) {
  QString error;
  std::optional<T> decoded = platform::decodeJSON<T>(text.toUtf8(), &error);
  if (!decoded) debugPrint(QStringLiteral("Error decoding JSON: ") + text + QLatin1Char(' ') + error);
  return decoded;
}

class API {
 public:
  // In table order. The raw value of each case is its full address.
  enum Case { privacy, service, task_create, task_info, art_list, chatBot, vorlix_tools };

  // The job kinds; the raw values travel as "api_type".
  enum class TaskCreateType { faceSwap, aiBaby, ageChanger };
  // The baby's gender; "suprise" is how the service spells it.
  enum class TaskCreateGender { boy, girl, suprise };

  API(Case c) : case_(c) {}  // NOLINT: the cases are used as values of API
  operator Case() const { return case_; }

  static const QList<API>& allCases();
  // The case whose address is `raw`, or none.
  static std::optional<API> fromRawValue(const QString& raw);
  // The address: the two pages are build settings; the endpoints are
  // "https://i4." + service domain + path + application id.
  QString rawValue() const;

  static QString rawValue(TaskCreateType type);
  static QString rawValue(TaskCreateGender gender);
  static std::optional<TaskCreateType> taskCreateType(const QString& raw);
  static std::optional<TaskCreateGender> taskCreateGender(const QString& raw);

  // The "language" every typed request carries: the locale's ISO 639 language code, "en"
  // for a locale without a language (such as "C" or "POSIX").
  static QString requestLanguage();

  // Every request is bound to its asker, `context` (the screen or manager that asks): a
  // reply that comes after the context was destroyed is dropped, so a popped screen hears
  // nothing. A null context binds to nothing.

  // The enveloped JSON POST. `callback` gets (true, the opened reply text) or (false, the
  // failure text); it runs exactly once: at once for an address that does not parse,
  // otherwise later on the main queue. Any HTTP status with a body is a reply.
  using PostCallback = std::function<void(bool success, const QString& text)>;
  static void post(const QString& url, const QVariantMap& param, const QObject* context, PostCallback callback);

  // The typed request. With `cache` and a stored good reply of the endpoint, its payload
  // is delivered first, synchronously, as (true, data, ""). The outcome of the request follows on
  // the main queue: (true, data, "") for code 1 with data, which is also stored as the
  // endpoint's cached reply; otherwise (false, none, message).
  template <platform::JSONDecodable T>
  using BeanCallback = std::function<void(bool success, std::optional<T> data, const QString& message)>;
  template <platform::JSONDecodable T>
  static void postBean(API api, QVariantMap param, bool cache, const QObject* context, BeanCallback<T> callback);

  // The reply cache: one entry per endpoint in the user defaults, keyed by its address.
  // The settings file holding it is read whole at every launch, so a reply is kept only
  // when it is of a size its endpoint's replies can be (replyCacheLimit); a status is
  // never kept.
  static QString cachedReply(API api);
  static void storeReply(API api, const QString& text);
  // The most UTF-8 bytes a kept reply of `api` may have; 0 for an endpoint whose replies are
  // not kept.
  static qsizetype replyCacheLimit(API api);
  // Drops the kept replies a store of this build would not keep (an earlier build kept any
  // reply whole). At launch, before any screen reads the cache.
  static void dropOversizedCachedReplies();

  // How the parameters read in a debug line.
  static QString describe(const QVariantMap& param);

  // ---- Job creation -----------------------------------------------------------------
  // What a failed creation reports: the callers read the code (7001: the swap limit) and
  // the message. The domain is always empty.
  struct TaskCreateError {
    QString domain;
    qint64 code = 0;
    QString localizedDescription;
  };
  struct TaskCreateResult {
    QString taskId;  // on success
    std::optional<TaskCreateError> error;
    bool isSuccess() const { return !error.has_value(); }
  };
  using TaskCreateCompletion = std::function<void(const TaskCreateResult&)>;

  // Creates a job: the photos are prepared off the main thread, the record is sealed and
  // posted, and `completion` runs exactly once on the main queue with the task id or the
  // error, unless `context` is gone by then. `image` is the face, the mother's photo or the photo to age; `templateImage`
  // the picture to swap into or the father's photo. A baby job needs `gender` and both
  // photos, an age job `targetAge`.
  static void taskCreate(TaskCreateType type, const QImage& image, std::optional<qint64> templateId,
                         std::optional<QImage> templateImage, std::optional<TaskCreateGender> gender,
                         std::optional<QString> targetAge, const QObject* context,
                         TaskCreateCompletion completion);

  // Whether a photo is redrawn to the screen's pixel size before upload: its quality-1.0
  // JPEG is over 0.5 MiB, or it is wider than the screen in pixels.
  static bool isGreatThanScreen(const QImage& image);

  // The photo-dependent part of job creation, called on the global queue by taskCreate
  // (the two photos are prepared side by side on the imaging pool): each photo scaled,
  // JPEG-encoded at quality 0.8 and put in Base64, then the JSON record. Exposed for
  // measuring.
  struct TaskCreatePreparation {
    std::optional<TaskCreateError> error;  // set when nothing may be sent
    QByteArray record;                     // the JSON record, UTF-8
    QString description;                   // the record for debug lines, photos by length only
    QString scalingDescription;            // the photos' sizes before and after scaling
    std::optional<QVariantMap> uploadEvent;  // parameters of the upload event, when one is due
  };
  static TaskCreatePreparation prepareTaskCreate(TaskCreateType type, const QImage& image,
                                                 std::optional<qint64> templateId,
                                                 const std::optional<QImage>& templateImage,
                                                 std::optional<TaskCreateGender> gender,
                                                 const std::optional<QString>& targetAge);
  // The JPEG bytes of a picture at `quality` (0 to 1); empty when it does not encode.
  static QByteArray jpegData(const QImage& image, double quality);
  // The redrawn picture for a photo that isGreatThanScreen: scaled by
  // min(screen width / width, screen height / height) in pixels, which can enlarge it.
  static QImage scaledToScreen(const QImage& image);

 private:
  Case case_;
};

inline size_t qHash(API api, size_t seed = 0) { return qHash(api.rawValue(), seed); }

template <platform::JSONDecodable T>
void API::postBean(API api, QVariantMap param, bool cache, const QObject* context, BeanCallback<T> callback) {
  param.insert(QStringLiteral("language"), requestLanguage());
  debugLog(QStringLiteral("ZTHttp param:") + describe(param), __FILE__, "postBean(api:param:type:cache:callback:)");
  if (cache) {
    // Only a stored reply is delivered ahead: with nothing (usable) stored the caller hears
    // once, from the request, instead of first getting an empty answer to show.
    const QString stored = cachedReply(api);
    if (!stored.isEmpty()) {
      std::optional<BaseBean<T>> cached = decodeJSON<BaseBean<T>>(stored);
      if (cached && cached->data && callback) callback(true, std::move(cached->data), QString());
    }
  }
  post(api.rawValue(), param, context, [api, callback = std::move(callback)](bool success, const QString& text) {
    const auto deliver = [&callback](bool ok, std::optional<T> data, const QString& message) {
      if (callback) callback(ok, std::move(data), message);
    };
    if (!success || text.isEmpty()) return deliver(false, std::nullopt, text);
    std::optional<BaseBean<T>> bean = decodeJSON<BaseBean<T>>(text);
    if (!bean) return deliver(false, std::nullopt, QStringLiteral("decode fail"));
    const qint64 code = bean->code.value_or(-1);
    if (code != 1) return deliver(false, std::nullopt, QStringLiteral("code:") + QString::number(code));
    if (!bean->data) return deliver(false, std::nullopt, QStringLiteral("data is nil"));
    storeReply(api, text);
    deliver(true, std::move(bean->data), QString());
  });
}
