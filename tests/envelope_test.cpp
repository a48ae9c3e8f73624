// The envelope byte for byte: fixed vectors made with the openssl tool, the Base64 line
// table, what counts as an envelope, and the failures that must end in the empty text.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include <cmath>
#include <limits>

#include "envelope/Base64.h"
#include "envelope/CryptoLibrary.h"
#include "envelope/Envelope.h"
#include "envelope/UtilsEncrypt.h"
#include "envelope/Utf8.h"
#include "support/TestKeys.h"
#include "support/TestOnlyFixedKeyPair.h"

namespace {

namespace Fixed = TestOnlyFixedKeyPair;

QJsonObject parseBody(const QByteArray& body) {
  QJsonParseError error;
  const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
  EXPECT_EQ(error.error, QJsonParseError::NoError) << body.left(200).toStdString();
  return doc.object();
}

// Independent of our encoder: Qt's Base64 cut into 64-character lines joined by CR LF.
QString referenceLines(const QByteArray& cipher) {
  const QByteArray b64 = cipher.toBase64();
  QStringList lines;
  for (qsizetype i = 0; i < b64.size(); i += 64) lines << QString::fromLatin1(b64.mid(i, 64));
  return lines.join(QStringLiteral("\r\n"));
}

QString jsonOfLength(int n) {
  // {"p":"xxxx"} padded to exactly n bytes (n >= 8); shorter lengths use plain letters.
  if (n < 8) return QString(n, QLatin1Char('a'));
  return QStringLiteral("{\"p\":\"") + QString(n - 8, QLatin1Char('x')) + QStringLiteral("\"}");
}

TEST(KeyAlphabet, SeventyTwoCharactersInTheirOrder) {
  EXPECT_EQ(keyAlphabet().join(QString()),
            QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789()!@#$%^&*"));
  EXPECT_EQ(keyAlphabet().size(), 72);
}

TEST(RandomKey, SixteenCharactersFromTheWholeAlphabet) {
  const QString alphabet = keyAlphabet().join(QString());
  QSet<QChar> seen;
  QSet<QString> keys;
  for (int i = 0; i < 1500; ++i) {
    const QString key = UtilsEncrypt::randomKey();
    ASSERT_EQ(key.size(), 16);
    ASSERT_EQ(key.toUtf8().size(), 16);
    for (QChar c : key) {
      ASSERT_TRUE(alphabet.contains(c)) << key.toStdString();
      seen.insert(c);
    }
    keys.insert(key);
  }
  EXPECT_EQ(seen.size(), 72);  // marks and digits are drawn too, not only letters
  EXPECT_EQ(keys.size(), 1500);
}

TEST(FixedVectors, AesMatchesOpensslAndOpensBack) {
  for (const auto& v : Fixed::kAesVectors) {
    SCOPED_TRACE(v.plain);
    EXPECT_EQ(UtilsEncrypt::aesEncrypt(QString::fromUtf8(v.plain), Fixed::kMessageKey), QString::fromLatin1(v.sealed));
    EXPECT_EQ(UtilsEncrypt::aesDecrypt(QString::fromLatin1(v.sealed), Fixed::kMessageKey), QString::fromUtf8(v.plain));
  }
}

TEST(FixedVectors, SealedKeyFromOpensslOpensToTheKey) {
  EXPECT_EQ(UtilsEncrypt::rsaDecrypt(Fixed::kSealedMessageKey, Fixed::kPrivateKeyPem), QString(Fixed::kMessageKey));
  // A whole reply made by the openssl tool opens to its text.
  for (const auto& v : Fixed::kAesVectors) {
    const QString reply = jsonText(QMap<QString, QString>{{"k", Fixed::kSealedMessageKey}, {"d", v.sealed}});
    EXPECT_EQ(openEnvelope(reply, Fixed::kPrivateKeyPem), QString::fromUtf8(v.plain));
  }
}

TEST(FixedVectors, OurSealedKeyOpensWithTheOtherHalfAndDIsTheAesOfTheText) {
  const QString json = QString::fromUtf8(Fixed::kAesVectors[2].plain);
  const QJsonObject body = parseBody(sealEnvelope(json, Fixed::kPublicKeyPem));
  ASSERT_EQ(body.size(), 2);
  ASSERT_TRUE(body["k"].isString());
  ASSERT_TRUE(body["d"].isString());
  const QString k = body["k"].toString();
  EXPECT_EQ(k.size(), 172);
  EXPECT_FALSE(k.contains('\n'));
  EXPECT_FALSE(k.contains('\r'));
  const QString key = UtilsEncrypt::rsaDecrypt(k, Fixed::kPrivateKeyPem);
  ASSERT_EQ(key.size(), 16);
  // AES-ECB under a known key is deterministic: "d" must be exactly the reference.
  EXPECT_EQ(body["d"].toString(), UtilsEncrypt::aesEncrypt(json, key));
  EXPECT_EQ(body["d"].toString(), referenceLines(UtilsEncrypt::aesEncryptBytes(json.toUtf8(), key.toUtf8())));
}

// libcrypto is loaded by the envelope's first operation, and it is the very library the tests
// link; a library that is missing, or one without the functions, is named in the failure.
TEST(CryptoLibrary, LoadedByTheFirstOperationAndAFailureSaysWhatIsMissing) {
  const QByteArray sealed = sealEnvelope(QStringLiteral("{}"), TestKeys::server().publicPem);
  EXPECT_EQ(openEnvelope(QString::fromUtf8(sealed), TestKeys::server().privatePem), QStringLiteral("{}"));
  const CryptoLibrary* crypto = cryptoLibrary();
  ASSERT_NE(crypto, nullptr);
  EXPECT_EQ(crypto->EVP_PKEY_encrypt, &EVP_PKEY_encrypt);
  EXPECT_EQ(crypto->EVP_aes_128_ecb(), EVP_aes_128_ecb());

  const struct {
    const char* library;
    const char* named;
  } failures[] = {
      {"libcrypto-absent.so.3", "libcrypto-absent.so.3"},
      {"libc.so.6", "ERR_get_error"},  // loads, but has none of the functions
  };
  for (const auto& f : failures) {
    QString error;
    EXPECT_FALSE(loadCryptoLibrary(f.library, &error).has_value()) << f.library;
    EXPECT_TRUE(error.contains(QLatin1String(f.named))) << error.toStdString();
  }
}

TEST(Envelope, LineTableOfD) {
  struct Case {
    int jsonBytes;
    int cipherBytes;
    QList<int> lineLengths;
  };
  const Case cases[] = {
      {0, 16, {24}},          {15, 16, {24}},         {16, 32, {44}},     {31, 32, {44}},
      {32, 48, {64}},         {47, 48, {64}},         {48, 64, {64, 24}}, {63, 64, {64, 24}},
      {64, 80, {64, 44}},     {95, 96, {64, 64}},     {96, 112, {64, 64, 24}},
  };
  TestKeys::installAppKeys();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.jsonBytes);
    const QString json = jsonOfLength(c.jsonBytes);
    ASSERT_EQ(json.toUtf8().size(), c.jsonBytes);
    const QString d = parseBody(encryptEnvelope(json))["d"].toString();
    const QStringList lines = d.split(QStringLiteral("\r\n"));
    QList<int> lengths;
    for (const QString& l : lines) lengths << int(l.size());
    EXPECT_EQ(lengths, c.lineLengths);
    EXPECT_EQ(d.count('\n'), d.count(QStringLiteral("\r\n")));  // no bare line feeds
    bool ok = false;
    EXPECT_EQ(Base64::decode(d.toLatin1(), &ok).size(), c.cipherBytes);
  }
}

TEST(Envelope, LargeBodiesMatchTheReferenceAcrossSliceBoundaries) {
  TestKeys::installAppKeys();
  for (const int n : {49151, 49152, 49153, 98303, 98304, 200000}) {
    SCOPED_TRACE(n);
    const QString json = jsonOfLength(n);
    const QJsonObject body = parseBody(encryptEnvelope(json));
    const QString key = UtilsEncrypt::rsaDecrypt(body["k"].toString(), TestKeys::server().privatePem);
    ASSERT_EQ(key.size(), 16);
    EXPECT_EQ(body["d"].toString(), referenceLines(UtilsEncrypt::aesEncryptBytes(json.toUtf8(), key.toUtf8())));
    EXPECT_EQ(openEnvelope(QString::fromUtf8(encryptEnvelope(json)), TestKeys::server().privatePem), json);
  }
}

TEST(Envelope, BodyIsCompactJsonWithEscapedBreaks) {
  TestKeys::installAppKeys();
  const QByteArray body = encryptEnvelope(jsonOfLength(200));
  EXPECT_TRUE(body.startsWith('{'));
  EXPECT_TRUE(body.endsWith('}'));
  EXPECT_FALSE(body.contains('\n'));
  EXPECT_FALSE(body.contains('\r'));
  EXPECT_FALSE(body.contains(' '));
  EXPECT_TRUE(body.contains("\\r\\n"));
}

TEST(Envelope, RoundTripsUnicodeAndTwoBodiesOfOneTextDiffer) {
  TestKeys::installAppKeys();
  const QString json = QStringLiteral(R"({"text":"Grüße, 你好 😀","n":1})");
  const QByteArray a = encryptEnvelope(json);
  const QByteArray b = encryptEnvelope(json);
  const QJsonObject oa = parseBody(a), ob = parseBody(b);
  EXPECT_NE(oa["k"].toString(), ob["k"].toString());
  EXPECT_NE(oa["d"].toString(), ob["d"].toString());
  EXPECT_EQ(openEnvelope(QString::fromUtf8(a), TestKeys::server().privatePem), json);
  EXPECT_EQ(openEnvelope(QString::fromUtf8(b), TestKeys::server().privatePem), json);
}

TEST(Envelope, RepliesSealedForTheAppOpenWithTheProcessKey) {
  TestKeys::installAppKeys();
  const QString json = QStringLiteral(R"({"code":1,"data":{"task_id":"7"}})");
  const QByteArray reply = sealEnvelope(json, TestKeys::app().publicPem);
  EXPECT_EQ(decryptEnvelope(QString::fromUtf8(reply)), json);
  EXPECT_EQ(UtilsEncrypt::rsaDecrypt(parseBody(reply)["k"].toString()).size(), 16);  // default key
}

TEST(Envelope, OtherWritersFormsOfTheSameEnvelopeOpen) {
  TestKeys::installAppKeys();
  const QString json = QStringLiteral(R"({"code":1,"data":{"file_url":"http://h/a.jpg"}})");
  const QJsonObject parts = parseBody(sealEnvelope(json, TestKeys::app().publicPem));
  QString k = parts["k"].toString(), d = parts["d"].toString();
  d.replace(QStringLiteral("\r\n"), QStringLiteral("\\r\\n"));
  const QString escapedSlashK = QString(k).replace('/', QStringLiteral("\\/"));
  const QString escapedSlashD = QString(d).replace('/', QStringLiteral("\\/"));
  QString unicodeK = k;
  unicodeK.replace(0, 1, QStringLiteral("\\u%1").arg(k.at(0).unicode(), 4, 16, QLatin1Char('0')));
  const QString forms[] = {
      "{\"k\":\"" + k + "\",\"d\":\"" + d + "\"}",
      "{\"d\":\"" + d + "\",\"k\":\"" + k + "\"}",                                       // other order
      " {\n  \"k\" : \"" + escapedSlashK + "\",\n  \"d\" : \"" + escapedSlashD + "\"\n}\n",  // pretty, "\/"
      "{\"v\":\"2\",\"k\":\"" + k + "\",\"d\":\"" + d + "\",\"n\":7}",                   // more members
      "{\"k\":\"" + unicodeK + "\",\"d\":\"" + d + "\"}",                                // \u escape
  };
  for (const QString& form : forms) {
    SCOPED_TRACE(form.left(60).toStdString());
    EXPECT_TRUE(isEnvelope(form));
    EXPECT_EQ(decryptEnvelope(form), json);
  }
}

// The opener reads "d" straight from the reply, in blocks where it can: wherever a foreign
// character, a break, a missing letter or a stray "=" falls, it must open or fail exactly as
// Base64 with foreign characters skipped does.
TEST(Envelope, DOpensOrFailsByTheBase64RulesWhereverTheCharacterFalls) {
  TestKeys::installAppKeys();
  QString json = QStringLiteral(R"({"code":1,"data":{"text":")");
  for (int i = 0; json.size() < 3000; ++i) json += QStringLiteral("Grüße %1, 你好 😀 /+= ").arg(i * 7919 % 1000);
  json += QStringLiteral(R"("}})");
  const QJsonObject parts = parseBody(sealEnvelope(json, TestKeys::app().publicPem));
  const QString k = parts["k"].toString();
  const QString letters = parts["d"].toString().remove(QStringLiteral("\r\n"));
  ASSERT_GT(letters.size(), 4000);
  ASSERT_TRUE(letters.contains('/'));

  // `letters` with `insert` put in every `every` letters, from `from` on (JSON-escaped text).
  const auto spread = [&](const QString& insert, int every, int from = 0) {
    QString out;
    for (int i = 0; i < letters.size(); ++i) {
      if (i >= from && (i - from) % every == 0) out += insert;
      out += letters[i];
    }
    return out;
  };
  const auto at = [&](int pos, const QString& insert, int remove = 0) {
    return QString(letters).replace(pos, remove, insert);
  };
  struct Case {
    const char* name;
    QString d;  // as it stands between the quotes
    bool opens;
  };
  const Case cases[] = {
      {"one line", letters, true},
      {"line feeds every 76", spread("\\n", 76, 76), true},
      {"breaks every 7, across every block", spread("\\r\\n", 7, 7), true},
      {"spaces, DEL, tabs and quotes between letters", spread(QStringLiteral(" \x7f\\t\\\""), 29, 3), true},
      {"escaped slashes", QString(letters).replace('/', QStringLiteral("\\/")), true},
      {"non-ASCII between letters", spread(QStringLiteral("é"), 501, 40), true},
      {"a letter as a \\u escape", at(1000, QStringLiteral("\\u%1").arg(letters[1000].unicode(), 4, 16, QLatin1Char('0')), 1),
       true},
      {"a letter missing at the start", at(10, {}, 1), false},
      {"a letter missing deep in a block", at(1500, {}, 1), false},
      {"a letter missing near the end", at(int(letters.size()) - 7, {}, 1), false},
      {"\"=\" at a group's start", at(32, "="), false},
      {"\"==\" closing a group mid-text", at(1502, "=="), false},
      {"\"=\" behind a break", spread("\\r\\n", 64, 64).insert(64 + 4, '='), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString reply = "{\"k\":\"" + k + "\",\"d\":\"" + c.d + "\"}";
    ASSERT_TRUE(QJsonDocument::fromJson(reply.toUtf8()).isObject());
    EXPECT_TRUE(isEnvelope(reply));
    const QString opened = decryptEnvelope(reply);
    if (c.opens)
      EXPECT_EQ(opened, json);
    else
      EXPECT_TRUE(opened.isEmpty()) << opened.left(80).toStdString();
  }
}

TEST(Envelope, WhatIsNotAnEnvelopeIsReturnedUnchanged) {
  TestKeys::installAppKeys();
  const char* replies[] = {
      R"({"code": 1, "data": {}})",
      R"({"k": "abc", "d": 5})",
      R"({"k": 5, "d": "abc"})",
      R"({"d": "abc"})",
      R"({"k": null, "d": "abc"})",
      R"([{"k": "a", "d": "b"}])",
      "42",
      R"("k")",
      "",
      "<html><body>502 Bad Gateway</body></html>",
      R"({"k": "a", "d": "b")",
  };
  for (const char* r : replies) {
    SCOPED_TRACE(r);
    EXPECT_EQ(decryptEnvelope(QString::fromUtf8(r)), QString::fromUtf8(r));
    EXPECT_FALSE(isEnvelope(QString::fromUtf8(r)));
  }
}

TEST(Envelope, AnEnvelopeThatDoesNotOpenGivesTheEmptyText) {
  TestKeys::installAppKeys();
  const QString json = QStringLiteral(R"({"code":1})");
  const QJsonObject good = parseBody(sealEnvelope(json, TestKeys::app().publicPem));
  struct Case {
    const char* name;
    QString k;
    QString d;
  };
  const Case cases[] = {
      {"sealed for another key", parseBody(sealEnvelope(json, TestKeys::server().publicPem))["k"].toString(),
       good["d"].toString()},
      {"empty k", QString(), good["d"].toString()},
      {"k not Base64", QStringLiteral("@@@@"), good["d"].toString()},
      {"k cut short", good["k"].toString().left(100), good["d"].toString()},
      {"d cut short", good["k"].toString(), good["d"].toString().left(20)},
      {"empty d", good["k"].toString(), QString()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString reply = jsonText(QMap<QString, QString>{{"k", c.k}, {"d", c.d}});
    const QString opened = decryptEnvelope(reply);
    EXPECT_TRUE(opened.isEmpty()) << opened.toStdString();
  }
  // Without any private key the sealed text is not handed on either.
  UtilsEncrypt::setAppPrivateKey(QString());
  EXPECT_TRUE(decryptEnvelope(QString::fromUtf8(sealEnvelope(json, TestKeys::app().publicPem))).isEmpty());
}

TEST(Envelope, OpenedBytesThatAreNotUtf8GiveTheEmptyText) {
  TestKeys::installAppKeys();
  const QByteArray key = "0123456789abcdef";
  const QByteArray k = UtilsEncrypt::rsaEncryptBytes(key, TestKeys::app().publicPem).toBase64();
  for (const QByteArray& bad : {QByteArray("{\"a\":\"\xff\xfe\"}"), QByteArray("\xc0\xaf"),   // overlong
                                QByteArray("\xed\xa0\x80"),                                   // surrogate
                                QByteArray("ok\xe4\xbd")}) {                                  // cut sequence
    const QByteArray d = Base64::encode(UtilsEncrypt::aesEncryptBytes(bad, key), 64, "\r\n");
    const QString reply = jsonText(QMap<QString, QString>{{"k", QString::fromLatin1(k)}, {"d", QString::fromLatin1(d)}});
    EXPECT_TRUE(decryptEnvelope(reply).isEmpty());
  }
  bool ok = true;
  EXPECT_TRUE(Utf8::decode("\xef\xbb\xbf{}", &ok).startsWith(QChar(0xfeff)));  // a BOM is kept, not eaten
  EXPECT_TRUE(ok);
}

TEST(Envelope, AnUnusableServerKeyStillSendsABodyWithEmptyK) {
  TestKeys::installAppKeys();
  for (const QString& pem : {QString(), QStringLiteral("-----BEGIN PUBLIC KEY-----\n-----END PUBLIC KEY-----"),
                             QStringLiteral("-----BEGIN PUBLIC KEY-----\nAAAA\n-----END PUBLIC KEY-----"),
                             TestKeys::app().privatePem}) {
    UtilsEncrypt::setServerPublicKey(pem);
    const QJsonObject body = parseBody(encryptEnvelope(QStringLiteral("{}")));
    EXPECT_EQ(body["k"].toString(), QString());
    EXPECT_EQ(body["d"].toString().size(), 24);
    EXPECT_TRUE(UtilsEncrypt::rsaEncrypt(QStringLiteral("x")).isEmpty());
  }
}

TEST(PemPreparation, LineEndingsAndMarkersAndBrokenBodies) {
  QString crlf = QString::fromLatin1(Fixed::kPublicKeyPem);
  crlf.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
  const QString sealed = UtilsEncrypt::rsaEncrypt(QStringLiteral("hello"), crlf);
  EXPECT_EQ(sealed.size(), 172);
  EXPECT_EQ(UtilsEncrypt::rsaDecrypt(sealed, Fixed::kPrivateKeyPem), QStringLiteral("hello"));

  // A bare body without marker lines is the same key.
  QStringList lines = QString::fromLatin1(Fixed::kPrivateKeyPem).split('\n');
  lines.removeFirst();
  lines.removeLast();
  EXPECT_EQ(UtilsEncrypt::rsaDecrypt(sealed, lines.join('\n')), QStringLiteral("hello"));

  EXPECT_TRUE(UtilsEncrypt::pemToDer(QStringLiteral("-----BEGIN PRIVATE KEY-----\n-----END PRIVATE KEY-----")).isEmpty());
  EXPECT_TRUE(UtilsEncrypt::pemToDer(QStringLiteral("QUJD=RA==")).isEmpty());  // padding inside
  EXPECT_TRUE(UtilsEncrypt::rsaDecrypt(sealed, QStringLiteral("not a key")).isEmpty());
}

TEST(Base64Decode, SkipsForeignCharactersButNotBrokenGroups) {
  struct Case {
    const char* text;
    bool ok;
    const char* bytes;
  };
  const Case cases[] = {
      {"SGVsbG8=", true, "Hello"},     {"SGVs\r\nbG8=", true, "Hello"}, {"S G V s b G 8 =", true, "Hello"},
      {"SGVsbG8", false, ""},          {"SG=VsbG8=", false, ""},        {"SGVsbG8=SGVs", false, ""},
      {"", true, ""},                  {"SA==", true, "H"},             {"S===", false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    bool ok = !c.ok;
    EXPECT_EQ(Base64::decode(c.text, &ok), QByteArray(c.bytes));
    EXPECT_EQ(ok, c.ok);
  }
}

TEST(JsonText, CompactTextOrEmptyObjectOnFailure) {
  QVariantMap nested{{"a", 1}, {"b", QVariantList{true, QVariant(), "x"}}, {"c", QVariantMap{{"d", 2.5}}}};
  const QString text = jsonText(nested);
  EXPECT_FALSE(text.contains(' '));
  EXPECT_EQ(QJsonDocument::fromJson(text.toUtf8()).object(),
            QJsonObject::fromVariantMap(nested));
  EXPECT_EQ(jsonText(QMap<QString, QString>{{"k", "a\r\nb"}}), QStringLiteral(R"({"k":"a\r\nb"})"));
  EXPECT_EQ(jsonText(QMap<QString, QVariantMap>{{"device", {{"os", "linux"}}}}),
            QStringLiteral(R"({"device":{"os":"linux"}})"));
  EXPECT_EQ(jsonText(AnyKeyDictionary{{QStringLiteral("a"), 1}}), QStringLiteral(R"({"a":1})"));

  const QVariantMap failures[] = {
      {{"when", QDateTime::currentDateTime()}},
      {{"bytes", QByteArray("raw")}},
      {{"n", std::numeric_limits<double>::quiet_NaN()}},
      {{"inner", QVariantMap{{"n", std::numeric_limits<double>::infinity()}}}},
  };
  for (const QVariantMap& f : failures) EXPECT_EQ(jsonText(f), QStringLiteral("{}"));
  EXPECT_EQ(jsonText(AnyKeyDictionary{{QStringLiteral("a"), 1}, {7, 2}}), QStringLiteral("{}"));
}

}  // namespace
