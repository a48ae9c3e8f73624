#include "envelope/Envelope.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QJsonValue>

#include <cmath>
#include <cstring>
#include <memory>
#include <optional>

#include "envelope/Base64.h"
#include "envelope/CryptoLibrary.h"
#include "envelope/UtilsEncrypt.h"
#include "envelope/Utf8.h"

namespace {

// Inside the JSON string the CR LF breaks of "d" are written as escapes.
constexpr QByteArrayView kEscapedBreak("\\r\\n");
constexpr int kLineLength = 64;

struct CipherCtxFree {
  void operator()(EVP_CIPHER_CTX* c) const { cryptoLibrary()->EVP_CIPHER_CTX_free(c); }
};

// Writes "d" straight into `out`: the body is encrypted a slice at a time and each slice
// is Base64-encoded while it is still in cache, so a large body is read once and written
// once. Returns the end of what was written, or nullptr when encryption failed.
char* writeSealedBody(QByteArrayView plain, QByteArrayView key, char* out) {
  if (key.size() != 16) return nullptr;
  const CryptoLibrary* crypto = cryptoLibrary();
  if (!crypto) return nullptr;
  std::unique_ptr<EVP_CIPHER_CTX, CipherCtxFree> ctx(crypto->EVP_CIPHER_CTX_new());
  if (!ctx || crypto->EVP_EncryptInit_ex(ctx.get(), crypto->EVP_aes_128_ecb(), nullptr,
                                         reinterpret_cast<const unsigned char*>(key.data()), nullptr) != 1)
    return nullptr;
  constexpr qsizetype kSlice = 48 * 1024;  // whole AES blocks and whole Base64 groups
  unsigned char buf[kSlice + 32];
  const auto* in = reinterpret_cast<const unsigned char*>(plain.data());
  qsizetype left = plain.size();
  int column = 0;
  while (left > kSlice) {
    int n = 0;
    if (crypto->EVP_EncryptUpdate(ctx.get(), buf, &n, in, int(kSlice)) != 1) return nullptr;
    out = Base64::encodeLinesTo(buf, std::size_t(n), out, kLineLength, kEscapedBreak, column);
    in += kSlice;
    left -= kSlice;
  }
  int n = 0;
  int tail = 0;
  if (crypto->EVP_EncryptUpdate(ctx.get(), buf, &n, in, int(left)) != 1 ||
      crypto->EVP_EncryptFinal_ex(ctx.get(), buf + n, &tail) != 1)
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

// "d" as cipher bytes, Base64-decoded while the reply is read.
struct SealedBody {
  QByteArray cipher;
  bool base64 = false;  // "d" decoded under the rules of Base64::decode
};

// Printable ASCII other than the quote and the backslash: stands for itself in a JSON string.
inline bool plainChar(char16_t c) { return c >= 0x20 && c < 0x80 && c != u'"' && c != u'\\'; }

// A quick reading of the common shape, an object whose members are all plain ASCII strings
// (as every envelope is), straight from the reply's own text: no JSON document and no
// UTF-8 copy of a body of megabytes. With `body`, "d" is decoded on the way, so its text
// is read once. Anything it does not fully understand is left to the JSON parser ("Unsure").
Scan scanPlainObject(QStringView s, QByteArray* k, SealedBody* body) {
  const char16_t* p = s.utf16();
  const char16_t* const end = p + s.size();
  const auto ws = [&] {
    while (p < end && (*p == u' ' || *p == u'\t' || *p == u'\n' || *p == u'\r')) ++p;
  };
  // Reads a string at p: its text into `out`, its Base64 letters into `decoder`; false
  // when it is not a plain one.
  const auto string = [&](QByteArray* out, Base64::Decoder* decoder) {
    if (p >= end || *p != u'"') return false;
    ++p;
    if (out) out->clear();
    for (;;) {
      if (decoder && decoder->ok()) {
        p = decoder->consume(p, end);
        // Stopped at a character outside the alphabet (skipped like every other one), or
        // at the one that broke a rule, after which the rest is only read.
        if (p < end && plainChar(*p)) {
          ++p;
          continue;
        }
      } else {
        const char16_t* run = p;
        while (p < end && plainChar(*p)) ++p;
        if (out)
          for (const char16_t* c = run; c != p; ++c) out->append(char(*c));
      }
      if (p >= end) return false;
      if (*p == u'"') {
        ++p;
        return true;
      }
      if (*p != u'\\' || p + 1 >= end) return false;  // control or non-ASCII character
      // The line break of "d", once a line.
      if (!out && end - p >= 4 && p[1] == u'r' && p[2] == u'\\' && p[3] == u'n') {
        p += 4;
        continue;
      }
      char16_t c = p[1];
      switch (c) {
        case u'"': case u'\\': case u'/': break;
        case u'n': c = u'\n'; break;
        case u'r': c = u'\r'; break;
        case u't': c = u'\t'; break;
        case u'b': c = u'\b'; break;
        case u'f': c = u'\f'; break;
        default: return false;  // \u escapes and anything odd
      }
      if (out) out->append(char(c));
      // Of the escaped characters only the slash is a Base64 letter.
      if (decoder && c == u'/') decoder->consume(&c, &c + 1);
      p += 2;
    }
  };
  ws();
  if (p >= end || *p != u'{') return Scan::NotEnvelope;  // not an object at all
  ++p;
  bool haveK = false, haveD = false;
  QByteArray key;
  std::optional<Base64::Decoder> decoder;
  ws();
  if (p < end && *p == u'}') {
    ++p;
  } else {
    for (;;) {
      ws();
      if (!string(&key, nullptr)) return Scan::Unsure;
      ws();
      if (p >= end || *p != u':') return Scan::Unsure;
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
        if (body) {
          // At most 3 bytes for every 4 characters left.
          body->cipher.resize((end - p) / 4 * 3 + 3 + qsizetype(Base64::Decoder::kSlack));
          decoder.emplace(reinterpret_cast<unsigned char*>(body->cipher.data()));
        }
      }
      if (!string(target, key == "d" && decoder ? &*decoder : nullptr)) return Scan::Unsure;
      ws();
      if (p < end && *p == u',') {
        ++p;
        continue;
      }
      if (p < end && *p == u'}') {
        ++p;
        break;
      }
      return Scan::Unsure;
    }
  }
  ws();
  if (p != end) return Scan::Unsure;
  if (!haveK || !haveD) return Scan::NotEnvelope;
  if (body) {
    body->base64 = decoder->finished();
    body->cipher.truncate(body->base64 ? qsizetype(decoder->size()) : 0);
  }
  return Scan::Envelope;
}

// The "k" and "d" of an envelope ("d" decoded into `body` when one is given), or false
// when the text is not one.
bool envelopeParts(const QString& reply, QByteArray* k, SealedBody* body) {
  switch (scanPlainObject(reply, k, body)) {
    case Scan::Envelope: return true;
    case Scan::NotEnvelope: return false;
    case Scan::Unsure: break;
  }
  QJsonParseError error;
  const QJsonDocument doc = QJsonDocument::fromJson(reply.toUtf8(), &error);
  if (error.error != QJsonParseError::NoError || !doc.isObject()) return false;
  const QJsonObject object = doc.object();
  const QJsonValue kv = object.value(QLatin1String("k"));
  const QJsonValue dv = object.value(QLatin1String("d"));
  if (!kv.isString() || !dv.isString()) return false;
  *k = kv.toString().toUtf8();
  if (body) body->cipher = Base64::decode(dv.toString().toUtf8(), &body->base64);
  return true;
}

// The message key: "k" Base64-decoded, RSA-opened and read as UTF-8; empty on any failure.
QString openKey(const QByteArray& k, const QString& privateKeyPem) {
  bool ok = false;
  const QByteArray cipher = Base64::decode(k, &ok);
  if (!ok) {
    qWarning().noquote() << "decryptEnvelope: the key is not Base64";
    return {};
  }
  const QString key =
      Utf8::decode(cipher.isEmpty() ? QByteArray() : UtilsEncrypt::rsaDecryptBytes(cipher, privateKeyPem), &ok);
  if (!ok) qWarning().noquote() << "decryptEnvelope: the key is not UTF-8";
  return key;
}

}  // namespace

bool isEnvelope(const QString& reply) {
  QByteArray k;
  return envelopeParts(reply, &k, nullptr);
}

QString openEnvelope(const QString& reply, const QString& privateKeyPem) {
  QByteArray k;
  SealedBody body;
  if (!envelopeParts(reply, &k, &body)) return reply;
  if (privateKeyPem.isEmpty()) {
    qWarning().noquote() << "decryptEnvelope: no private key to open the reply with";
    return {};
  }
  const QString key = openKey(k, privateKeyPem);
  if (key.isEmpty()) return {};
  if (!body.base64) {
    qWarning().noquote() << "decryptEnvelope: the body is not Base64";
    return {};
  }
  if (!UtilsEncrypt::aesDecryptInPlace(body.cipher, key.toUtf8())) return {};
  bool ok = false;
  const QString text = Utf8::decode(body.cipher, &ok);
  if (!ok) qWarning().noquote() << "decryptEnvelope: the body is not UTF-8";
  return text;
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
