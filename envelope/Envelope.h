#pragma once
// The envelope every body to the service travels in, and every reply may come back in:
// {"k": RSA-sealed message key, "d": AES-sealed body}, both Base64 ("d" in 64-character
// lines joined by CR LF). Also the JSON text helpers the requests are built with.

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <QVariant>

// The request body for a JSON text, sealed with the server public key of the process.
QByteArray encryptEnvelope(const QString& json);
// The opened text of a reply when it is an envelope (the key opened with the application
// private key of the process), or the reply unchanged when it is not one. An envelope that
// cannot be opened gives the empty text, never the sealed text.
QString decryptEnvelope(const QString& reply);

// The same with the keys given, for the side of the wire that holds the other halves.
// Keys are used as given; an empty one fails like any unusable key.
QByteArray sealEnvelope(const QString& json, const QString& publicKeyPem);
QByteArray sealEnvelopeUtf8(QByteArrayView json, const QString& publicKeyPem);
QString openEnvelope(const QString& reply, const QString& privateKeyPem);
// Whether `reply` parses as a JSON object whose "k" and "d" are both strings.
bool isEnvelope(const QString& reply);

// Compact JSON text of a dictionary, or "{}" (after one console line) when it cannot be
// serialised: a value that is not JSON (a date, bytes, a picture...), a number that is
// not finite, or a key that is not a string.
QString jsonText(const QVariantMap& dictionary);
QString jsonText(const QVariantHash& dictionary);
QString jsonText(const QJsonObject& dictionary);
QString jsonText(const QMap<QString, QString>& dictionary);
QString jsonText(const QMap<QString, QVariantMap>& dictionary);
// Keys of any type, in the given order.
using AnyKeyDictionary = QList<QPair<QVariant, QVariant>>;
QString jsonText(const AnyKeyDictionary& dictionary);
