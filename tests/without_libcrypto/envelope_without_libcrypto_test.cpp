// The envelope when its libcrypto cannot be loaded (this program is built to look for one
// that does not exist): nothing crashes, every operation ends as it does with an unusable
// key, and the console names the missing library once, not at every operation.
#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

#include "envelope/CryptoLibrary.h"
#include "envelope/Envelope.h"
#include "envelope/UtilsEncrypt.h"
#include "support/TestOnlyFixedKeyPair.h"

namespace {

namespace Fixed = TestOnlyFixedKeyPair;

QStringList g_messages;

void keepMessage(QtMsgType, const QMessageLogContext&, const QString& message) { g_messages << message; }

}  // namespace

TEST(EnvelopeWithoutLibcrypto, EveryOperationFailsAsWithAnUnusableKeyAndTheLibraryIsNamedOnce) {
  qInstallMessageHandler(keepMessage);
  const QString publicPem = QString::fromLatin1(Fixed::kPublicKeyPem);
  const QString privatePem = QString::fromLatin1(Fixed::kPrivateKeyPem);

  for (int round = 0; round < 2; ++round) {
    const QJsonObject body = QJsonDocument::fromJson(sealEnvelope(QStringLiteral("{\"a\":1}"), publicPem)).object();
    EXPECT_EQ(body.keys(), (QStringList{QStringLiteral("d"), QStringLiteral("k")}));
    EXPECT_EQ(body[QStringLiteral("k")].toString(), QString());
    EXPECT_EQ(body[QStringLiteral("d")].toString(), QString());

    const QString reply = QStringLiteral(R"({"k":"%1","d":"%2"})")
                              .arg(QLatin1String(Fixed::kSealedMessageKey), QLatin1String(Fixed::kAesVectors[1].sealed))
                              .replace(QStringLiteral("\r\n"), QStringLiteral("\\r\\n"));
    EXPECT_TRUE(isEnvelope(reply));
    EXPECT_EQ(openEnvelope(reply, privatePem), QString());
    // What is not an envelope needs no cryptography and still comes back unchanged.
    EXPECT_EQ(openEnvelope(QStringLiteral("{\"code\":0}"), privatePem), QStringLiteral("{\"code\":0}"));

    EXPECT_EQ(UtilsEncrypt::randomKey(), QString());
    EXPECT_EQ(UtilsEncrypt::rsaEncrypt(QStringLiteral("x"), publicPem), QString());
    EXPECT_EQ(UtilsEncrypt::rsaDecrypt(QLatin1String(Fixed::kSealedMessageKey), privatePem), QString());
    EXPECT_EQ(UtilsEncrypt::aesEncrypt(QStringLiteral("x"), QLatin1String(Fixed::kMessageKey)), QString());
    EXPECT_EQ(UtilsEncrypt::aesDecrypt(QLatin1String(Fixed::kAesVectors[1].sealed), QLatin1String(Fixed::kMessageKey)),
              QString());
    QByteArray data = QByteArray(32, 'x');
    EXPECT_FALSE(UtilsEncrypt::aesDecryptInPlace(data, QByteArrayView(Fixed::kMessageKey)));
    EXPECT_TRUE(data.isEmpty());
  }
  EXPECT_EQ(cryptoLibrary(), nullptr);
  qInstallMessageHandler(nullptr);

  const QStringList named = g_messages.filter(QStringLiteral("libcrypto-absent.so.3"));
  EXPECT_EQ(named.size(), 1) << g_messages.join(QLatin1Char('\n')).toStdString();
}
