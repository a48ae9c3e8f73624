#include "envelope/Envelope.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QJsonValue>

#include <openssl/evp.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>

#include "envelope/Base64.h"
#include "envelope/UtilsEncrypt.h"
#include "envelope/Utf8.h"

namespace {

// Inside the JSON string the CR LF breaks of "d" are written as escapes.
constexpr QByteArrayView kEscapedBreak("\\r\\n");
constexpr int kLineLength = 64;

struct CipherCtxFree {
  void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};

// Writes "d" straight into `out`: the body is encrypted a slice at a time and each slice
// is Base64-encoded while it is still in cache, so a large body is read once and written
// once. Returns the end of what was written, or nullptr when encryption failed.
char* writeSealedBody(QByteArrayView plain, QByteArrayView key, char* out) {
  if (key.size() != 16) return nullptr;
  std::unique_ptr<EVP_CIPHER_CTX, CipherCtxFree> ctx(EVP_CIPHER_CTX_new());
  if (!ctx || EVP_EncryptInit_ex(ctx.get(), EVP_aes_128_ecb(), nullptr,
                                 reinterpret_cast<const unsigned char*>(key.data()), nullptr) != 1)
    return nullptr;
  constexpr qsizetype kSlice = 48 * 1024;  // whole AES blocks and whole Base64 groups
  unsigned char buf[kSlice + 32];
  const auto* in = reinterpret_cast<const unsigned char*>(plain.data());
  qsizetype left = plain.size();
  int column = 0;
  while (left > kSlice) {
    int n = 0;
    if (EVP_EncryptUpdate(ctx.get(), buf, &n, in, int(kSlice)) != 1) return nullptr;
    out = Base64::encodeLinesTo(buf, std::size_t(n), out, kLineLength, kEscapedBreak, column);
    in += kSlice;
    left -= kSlice;
  }
  int n = 0;
  int tail = 0;
  if (EVP_EncryptUpdate(ctx.get(), buf, &n, in, int(left)) != 1 || EVP_EncryptFinal_ex(ctx.get(), buf + n, &tail) != 1)
    return nullptr;
  return Base64::encodeLinesTo(buf, std::size_t(n + tail), out, kLineLength, kEscapedBreak, column);
}

void jsonFailure(const QString& description) {
  qWarning().noquote() << QStringLiteral("转换为JSON失败: ") + description;
}

// Converts one value, refusing what a strict JSON writer refuses.
bool toJson(const QVariant& v, QJsonValue* out, QString* error);

bool toJsonObject(const QVariantMap& map, QJsonObject* out, QString* error) {
  for (auto it = map.cbegin(); it != map.cend(); ++it) {
    QJsonValue value;
    if (!toJson(it.value(), &value, error)) return false;
    out->insert(it.key(), value);
  }
  return true;
}

bool toJson(const QVariant& v, QJsonValue* out, QString* error) {
  switch (v.metaType().id()) {
    case QMetaType::UnknownType:
    case QMetaType::Nullptr:
      *out = QJsonValue(QJsonValue::Null);
      return true;
    case QMetaType::Bool:
      *out = v.toBool();
      return true;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
      *out = QJsonValue::fromVariant(v);
      return true;
    case QMetaType::Double:
    case QMetaType::Float: {
      const double d = v.toDouble();
      if (!std::isfinite(d)) {
        *error = QStringLiteral("Invalid number value (%1) in JSON write").arg(d);
        return false;
      }
      *out = d;
      return true;
    }
    case QMetaType::QString:
      *out = v.toString();
      return true;
    case QMetaType::QStringList:
    case QMetaType::QVariantList: {
      QJsonArray array;
      for (const QVariant& item : v.toList()) {
        QJsonValue value;
        if (!toJson(item, &value, error)) return false;
        array.append(value);
      }
      *out = array;
      return true;
    }
    case QMetaType::QVariantMap:
    case QMetaType::QVariantHash: {
      QJsonObject object;
      if (!toJsonObject(v.toMap(), &object, error)) return false;
      *out = object;
      return true;
    }
    case QMetaType::QJsonValue:
      *out = v.toJsonValue();
      return true;
    case QMetaType::QJsonObject:
      *out = v.toJsonObject();
      return true;
    case QMetaType::QJsonArray:
      *out = v.toJsonArray();
      return true;
    case QMetaType::QJsonDocument: {
      const QJsonDocument doc = v.toJsonDocument();
      *out = doc.isArray() ? QJsonValue(doc.array()) : QJsonValue(doc.object());
      return true;
    }
    default:
      *error = QStringLiteral("Invalid type in JSON write (%1)").arg(QLatin1String(v.typeName()));
      return false;
  }
}

QString compact(const QJsonObject& object) {
  return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

QString textOf(const QVariantMap& map) {
  QJsonObject object;
  QString error;
  if (!toJsonObject(map, &object, &error)) {
    jsonFailure(error);
    return QStringLiteral("{}");
  }
  return compact(object);
}

}  // namespace

QByteArray sealEnvelopeUtf8(QByteArrayView json, const QString& publicKeyPem) {
  const QString key = UtilsEncrypt::randomKey();
  const QByteArray k = UtilsEncrypt::rsaEncryptBytes(key.toUtf8(), publicKeyPem).toBase64();
  if (k.isEmpty()) qWarning().noquote() << "encryptEnvelope: the message key could not be sealed";

  static constexpr QByteArrayView kHead("{\"k\":\"");
  static constexpr QByteArrayView kMiddle("\",\"d\":\"");
  static constexpr QByteArrayView kEnd("\"}");
  const std::size_t cipherSize = std::size_t(json.size()) / 16 * 16 + 16;
  const std::size_t dSize = Base64::encodedSize(cipherSize, kLineLength, kEscapedBreak.size());
  QByteArray body(qsizetype(kHead.size() + k.size() + kMiddle.size() + dSize + kEnd.size()), Qt::Uninitialized);
  char* p = body.data();
  std::memcpy(p, kHead.data(), kHead.size());
  p += kHead.size();
  std::memcpy(p, k.constData(), k.size());
  p += k.size();
  std::memcpy(p, kMiddle.data(), kMiddle.size());
  p += kMiddle.size();
  char* end = writeSealedBody(json, key.toUtf8(), p);
  if (!end) {
    // A failed AES step still sends the body, with an empty "d".
    qWarning().noquote() << "encryptEnvelope: the body could not be sealed";
    end = p;
  }
  std::memcpy(end, kEnd.data(), kEnd.size());
  end += kEnd.size();
  body.truncate(end - body.data());
  return body;
}

QByteArray sealEnvelope(const QString& json, const QString& publicKeyPem) {
  return sealEnvelopeUtf8(json.toUtf8(), publicKeyPem);
}

QByteArray encryptEnvelope(const QString& json) { return sealEnvelope(json, UtilsEncrypt::serverPublicKey()); }

namespace {

enum class Scan { Envelope, NotEnvelope, Unsure };

// A quick reading of the common shape, an object whose members are all plain ASCII strings
// (as every envelope is), without building a JSON document for a body of megabytes.
// Anything it does not fully understand is left to the JSON parser ("Unsure").
Scan scanPlainObject(QByteArrayView s, QByteArray* k, QByteArray* d) {
  const char* p = s.data();
  const char* const end = p + s.size();
  const auto ws = [&] {
    while (p < end && (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r')) ++p;
  };
  // Reads a string at p into `out`; false when it is not a plain one.
  const auto string = [&](QByteArray* out) {
    if (p >= end || *p != '"') return false;
    ++p;
    const char* runStart = p;
    if (out) out->clear();
    for (;;) {
      // Copy runs of ordinary characters in one go.
      while (p < end && *p != '"' && *p != '\\' && static_cast<unsigned char>(*p) >= 0x20 &&
             static_cast<unsigned char>(*p) < 0x80)
        ++p;
      if (out) out->append(runStart, p - runStart);
      if (p >= end) return false;
      if (*p == '"') {
        ++p;
        return true;
      }
      if (*p != '\\' || p + 1 >= end) return false;  // control or non-ASCII character
      char c = p[1];
      switch (c) {
        case '"': case '\\': case '/': break;
        case 'n': c = '\n'; break;
        case 'r': c = '\r'; break;
        case 't': c = '\t'; break;
        case 'b': c = '\b'; break;
        case 'f': c = '\f'; break;
        default: return false;  // \u escapes and anything odd
      }
      if (out) out->append(c);
      p += 2;
      runStart = p;
    }
  };
  ws();
  if (p >= end || *p != '{') return Scan::NotEnvelope;  // not an object at all
  ++p;
  bool haveK = false, haveD = false;
  QByteArray key;
  ws();
  if (p < end && *p == '}') {
    ++p;
  } else {
    for (;;) {
      ws();
      if (!string(&key)) return Scan::Unsure;
      ws();
      if (p >= end || *p != ':') return Scan::Unsure;
      ++p;
      ws();
      QByteArray* target = nullptr;
      if (key == "k") {
        if (haveK) return Scan::Unsure;  // repeated member: let the parser decide
        haveK = true;
        target = k;
      } else if (key == "d") {
        if (haveD) return Scan::Unsure;
        haveD = true;
        target = d;
      }
      if (!string(target)) return Scan::Unsure;
      ws();
      if (p < end && *p == ',') {
        ++p;
        continue;
      }
      if (p < end && *p == '}') {
        ++p;
        break;
      }
      return Scan::Unsure;
    }
  }
  ws();
  if (p != end) return Scan::Unsure;
  return haveK && haveD ? Scan::Envelope : Scan::NotEnvelope;
}

// The "k" and "d" of an envelope, or false when the text is not one.
bool envelopeParts(const QString& reply, QByteArray* k, QByteArray* d) {
  // Anything that is not an object is not an envelope; skip parsing what cannot be one.
  if (!QStringView(reply).trimmed().startsWith(QLatin1Char('{'))) return false;
  const QByteArray utf8 = reply.toUtf8();
  switch (scanPlainObject(utf8, k, d)) {
    case Scan::Envelope: return true;
    case Scan::NotEnvelope: return false;
    case Scan::Unsure: break;
  }
  QJsonParseError error;
  const QJsonDocument doc = QJsonDocument::fromJson(utf8, &error);
  if (error.error != QJsonParseError::NoError || !doc.isObject()) return false;
  const QJsonObject object = doc.object();
  const QJsonValue kv = object.value(QLatin1String("k"));
  const QJsonValue dv = object.value(QLatin1String("d"));
  if (!kv.isString() || !dv.isString()) return false;
  *k = kv.toString().toUtf8();
  *d = dv.toString().toUtf8();
  return true;
}

// Base64 text to the UTF-8 text of its decryption; the empty text on any failure.
QString openPart(const QByteArray& base64, const char* what, const std::function<QByteArray(const QByteArray&)>& decrypt) {
  bool ok = false;
  const QByteArray cipher = Base64::decode(base64, &ok);
  if (!ok) {
    qWarning().noquote() << QStringLiteral("decryptEnvelope: %1 is not Base64").arg(QLatin1String(what));
    return {};
  }
  const QString text = Utf8::decode(decrypt(cipher), &ok);
  if (!ok) qWarning().noquote() << QStringLiteral("decryptEnvelope: %1 is not UTF-8").arg(QLatin1String(what));
  return text;
}

}  // namespace

bool isEnvelope(const QString& reply) {
  QByteArray k, d;
  return envelopeParts(reply, &k, &d);
}

QString openEnvelope(const QString& reply, const QString& privateKeyPem) {
  QByteArray k, d;
  if (!envelopeParts(reply, &k, &d)) return reply;
  if (privateKeyPem.isEmpty()) {
    qWarning().noquote() << "decryptEnvelope: no private key to open the reply with";
    return {};
  }
  const QString key = openPart(k, "the key", [&](const QByteArray& c) {
    return c.isEmpty() ? QByteArray() : UtilsEncrypt::rsaDecryptBytes(c, privateKeyPem);
  });
  if (key.isEmpty()) return {};
  return openPart(d, "the body", [&](const QByteArray& c) { return UtilsEncrypt::aesDecryptBytes(c, key.toUtf8()); });
}

QString decryptEnvelope(const QString& reply) { return openEnvelope(reply, UtilsEncrypt::appPrivateKey()); }

QString jsonText(const QVariantMap& dictionary) { return textOf(dictionary); }

QString jsonText(const QVariantHash& dictionary) {
  QVariantMap map;
  for (auto it = dictionary.cbegin(); it != dictionary.cend(); ++it) map.insert(it.key(), it.value());
  return textOf(map);
}

QString jsonText(const QJsonObject& dictionary) { return compact(dictionary); }

QString jsonText(const QMap<QString, QString>& dictionary) {
  QJsonObject object;
  for (auto it = dictionary.cbegin(); it != dictionary.cend(); ++it) object.insert(it.key(), it.value());
  return compact(object);
}

QString jsonText(const QMap<QString, QVariantMap>& dictionary) {
  QVariantMap map;
  for (auto it = dictionary.cbegin(); it != dictionary.cend(); ++it) map.insert(it.key(), it.value());
  return textOf(map);
}

QString jsonText(const AnyKeyDictionary& dictionary) {
  QVariantMap map;
  for (const auto& [key, value] : dictionary) {
    if (key.metaType().id() != QMetaType::QString) {
      jsonFailure(QStringLiteral("Invalid (non-string) key in JSON dictionary"));
      return QStringLiteral("{}");
    }
    map.insert(key.toString(), value);
  }
  return textOf(map);
}
