#pragma once
// The cryptography of the envelope: message keys, RSA (PKCS#1 v1.5) for the key and
// AES-128-ECB with PKCS#7 padding for the body, everything in Base64 text. Every
// operation returns a text and never an error: a failure ends in the empty text after
// one console line.

#include <QByteArray>
#include <QString>
#include <QStringList>

class UtilsEncrypt {
 public:
  UtilsEncrypt() = delete;

  // A fresh message key: 16 characters drawn uniformly from keyAlphabet() with the
  // system's cryptographically strong generator.
  static QString randomKey();

  // Base64 (one line) of the RSA PKCS#1 v1.5 encryption of the text's UTF-8 bytes.
  // An empty key means the server public key kept for the process.
  static QString rsaEncrypt(const QString& text, const QString& publicKeyPem = {});
  // Base64 in 64-character lines joined by CR LF of the AES-ECB PKCS#7 encryption of the
  // text's UTF-8 bytes under the key's UTF-8 bytes.
  static QString aesEncrypt(const QString& text, const QString& key);
  // The RSA decryption of the Base64 text read as UTF-8. An empty key means the
  // application private key kept for the process.
  static QString rsaDecrypt(const QString& base64, const QString& privateKeyPem = {});
  // The AES-ECB PKCS#7 decryption of the Base64 text read as UTF-8.
  static QString aesDecrypt(const QString& base64, const QString& key);

  // Byte-level forms of the operations above; an empty result means failure.
  // `*Pem` are used as given (no process default).
  static QByteArray rsaEncryptBytes(QByteArrayView plain, const QString& publicKeyPem);
  static QByteArray rsaDecryptBytes(QByteArrayView cipher, const QString& privateKeyPem);
  static QByteArray aesEncryptBytes(QByteArrayView plain, QByteArrayView key);
  static QByteArray aesDecryptBytes(QByteArrayView cipher, QByteArrayView key);
  // aesDecryptBytes over the cipher's own bytes, which become the plain bytes; false (and
  // `data` emptied) on failure.
  static bool aesDecryptInPlace(QByteArray& data, QByteArrayView key);

  // The DER bytes of a PEM text: marker lines dropped, the rest joined and Base64-decoded
  // ignoring characters outside the alphabet. Empty when nothing is left or it does not
  // decode.
  static QByteArray pemToDer(const QString& pem);

  // The keys of the process: written once at start, read by every request afterwards.
  static void setServerPublicKey(const QString& pem);
  static void setAppPrivateKey(const QString& pem);
  static QString serverPublicKey();
  static QString appPrivateKey();
};

// The 72 one-character texts of a message key, in their fixed order: "A"-"Z", "a"-"z",
// "0"-"9", then ( ) ! @ # $ % ^ & *.
const QStringList& keyAlphabet();
