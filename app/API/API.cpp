#include "API/API.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QUrl>

#include "BuildSettings.h"
#include "Core/UtilsHttp.h"
#include "Core/UtilsKV.h"
#include "envelope/Envelope.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/UserDefaults.h"

namespace {

constexpr int kTimeoutMs = 60000;
constexpr const char* kPostName = "post(url:param:callback:)";

void trace(const QString& message) { debugLog(message, __FILE__, kPostName); }

QString endpoint(const char* path) {
  // Always https on host i4: unlike the configuration servers, no build flips the scheme.
  return QStringLiteral("https://i4.") + QString::fromUtf8(BuildSettings::kServiceDomain) +
         QString::fromLatin1(path) + UtilsLogic::appId();
}

}  // namespace

const QList<API>& API::allCases() {
  static const QList<API> cases{privacy, service, task_create, task_info, art_list, chatBot, vorlix_tools};
  return cases;
}

std::optional<API> API::fromRawValue(const QString& raw) {
  for (const API api : allCases())
    if (api.rawValue() == raw) return api;
  return std::nullopt;
}

QString API::rawValue() const {
  switch (case_) {
    case privacy:
      return QString::fromUtf8(BuildSettings::kPrivacyUrl);
    case service:
      return QString::fromUtf8(BuildSettings::kTermsUrl);
    case task_create:
      return endpoint("/i4/lensora/create_job/");
    case task_info:
      return endpoint("/i4/lensora/task_info/");
    case art_list:
      return endpoint("/i4/lensora/art_templates/");
    case chatBot:
      return endpoint("/i4/aichat_question_stream/");
    case vorlix_tools:
      return endpoint("/i4/lensora/vorlix_tools/");
  }
  return {};
}

QString API::rawValue(TaskCreateType type) {
  switch (type) {
    case TaskCreateType::faceSwap:
      return QStringLiteral("face-swap");
    case TaskCreateType::aiBaby:
      return QStringLiteral("ai-baby");
    case TaskCreateType::ageChanger:
      return QStringLiteral("ai-ageify");
  }
  return {};
}

QString API::rawValue(TaskCreateGender gender) {
  switch (gender) {
    case TaskCreateGender::boy:
      return QStringLiteral("boy");
    case TaskCreateGender::girl:
      return QStringLiteral("girl");
    case TaskCreateGender::suprise:
      return QStringLiteral("suprise");
  }
  return {};
}

std::optional<API::TaskCreateType> API::taskCreateType(const QString& raw) {
  for (const TaskCreateType t : {TaskCreateType::faceSwap, TaskCreateType::aiBaby, TaskCreateType::ageChanger})
    if (rawValue(t) == raw) return t;
  return std::nullopt;
}

std::optional<API::TaskCreateGender> API::taskCreateGender(const QString& raw) {
  for (const TaskCreateGender g : {TaskCreateGender::boy, TaskCreateGender::girl, TaskCreateGender::suprise})
    if (rawValue(g) == raw) return g;
  return std::nullopt;
}

QString API::requestLanguage() {
  const QLocale locale;
  // "C" and "POSIX" (a bare machine) name no language; the service then answers in English.
  if (locale.language() == QLocale::C || locale.language() == QLocale::AnyLanguage) return QStringLiteral("en");
  const QString code = QLocale::languageToCode(locale.language());
  return code.isEmpty() ? QStringLiteral("en") : code;
}

QString API::cachedReply(API api) { return UtilsStore::getString(api.rawValue(), QString()); }

qsizetype API::replyCacheLimit(API api) {
  switch (api) {
    case art_list:
      // A catalogue of a thousand templates is about 200 KB of text.
      return 512 << 10;
    case vorlix_tools:
      // A tool is about 150 bytes; the list has some dozens.
      return 64 << 10;
    default:
      return 0;
  }
}

namespace {
// Whether `text` is within `limit` UTF-8 bytes. A UTF-16 text has at least as many UTF-8
// bytes as units, so a long one needs no count.
bool fitsReplyCache(const QString& text, qsizetype limit) {
  return text.size() <= limit && text.toUtf8().size() <= limit;
}
}  // namespace

void API::storeReply(API api, const QString& text) {
  if (!fitsReplyCache(text, replyCacheLimit(api))) return;
  // The store writes itself to disk shortly after the change, atomically.
  platform::UserDefaults::standard().set(api.rawValue(), text);
}

void API::dropOversizedCachedReplies() {
  platform::UserDefaults& defaults = platform::UserDefaults::standard();
  for (const API api : allCases()) {
    if (api == privacy || api == service) continue;  // pages, not endpoints
    const QString key = api.rawValue();
    if (!defaults.contains(key)) continue;
    const QVariant kept = defaults.object(key);
    if (replyCacheLimit(api) == 0 ||
        (kept.metaType().id() == QMetaType::QString && !fitsReplyCache(kept.toString(), replyCacheLimit(api))))
      defaults.remove(key);
  }
}

QString API::describe(const QVariantMap& param) {
  // For reading only: values that are not JSON show as whatever Qt makes of them.
  return QString::fromUtf8(QJsonDocument(QJsonObject::fromVariantMap(param)).toJson(QJsonDocument::Compact));
}

void API::post(const QString& url, const QVariantMap& param, const QObject* context, PostCallback callback) {
  const QUrl address(url, QUrl::StrictMode);
  if (url.isEmpty() || !address.isValid()) {
    if (callback) callback(false, QStringLiteral("url is nil"));
    return;
  }
  trace(QStringLiteral("ZTHttp request:") + url);

  // A non-empty dictionary that writes as "{}" could not be written as JSON (the writer
  // has said why). Nothing is sent, but the caller still hears back, so a screen waiting
  // on this request is not left waiting for ever.
  const QString json = jsonText(param);
  if (!param.isEmpty() && json == QLatin1String("{}")) {
    trace(QStringLiteral("ZTHttp :") + url + QStringLiteral(" Unknown error"));
    platform::Dispatch::main(context, [callback = std::move(callback)] {
      if (callback) callback(false, QStringLiteral("Unknown error"));
    });
    return;
  }

  UtilsHttp::EnvelopedRequest request;
  request.url = address;
  request.json = json.toUtf8();
  request.timeoutMs = kTimeoutMs;
  UtilsHttp::postEnvelope(
      std::move(request), context, [url, callback = std::move(callback)](const UtilsHttp::EnvelopedReply& reply) {
        const platform::UrlResult& result = reply.result;
        if (result.hasResponse && !result.error) {
          trace(QStringLiteral("ZTHttp responseOrigin:") + (reply.isUtf8 ? reply.text : QStringLiteral("nil")));
          if (reply.isUtf8) {
            trace(QStringLiteral("ZTHttp responseString:") + url + QLatin1Char(' ') + reply.opened);
            if (callback) callback(true, reply.opened);
          } else {
            trace(QStringLiteral("ZTHttp response:") + url + QStringLiteral(" is nil"));
            if (callback) callback(false, QStringLiteral("response:") + url + QStringLiteral(" is nil"));
          }
          return;
        }
        const QString message = result.error && !result.error->localizedDescription.isEmpty()
                                    ? result.error->localizedDescription
                                    : QStringLiteral("Unknown error");
        trace(QStringLiteral("ZTHttp :") + url + QLatin1Char(' ') + message);
        if (callback) callback(false, message);
      });
}
