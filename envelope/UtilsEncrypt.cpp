#include "envelope/UtilsEncrypt.h"

#include <QDebug>

#include <memory>
#include <mutex>
#include <vector>

#include "envelope/Base64.h"
#include "envelope/CryptoLibrary.h"
#include "envelope/Utf8.h"

namespace {

std::mutex g_keyMutex;
QString g_serverPublicKey;
QString g_appPrivateKey;

// Something to free was made by the library, so the library is loaded.
struct PkeyFree {
  void operator()(EVP_PKEY* k) const { cryptoLibrary()->EVP_PKEY_free(k); }
};
struct PkeyCtxFree {
  void operator()(EVP_PKEY_CTX* c) const { cryptoLibrary()->EVP_PKEY_CTX_free(c); }
};
struct CipherCtxFree {
  void operator()(EVP_CIPHER_CTX* c) const { cryptoLibrary()->EVP_CIPHER_CTX_free(c); }
};
using Pkey = std::unique_ptr<EVP_PKEY, PkeyFree>;
using PkeyCtx = std::unique_ptr<EVP_PKEY_CTX, PkeyCtxFree>;
using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, CipherCtxFree>;

// The most recent OpenSSL error as text (and the queue emptied), for the console line.
QString opensslError(const CryptoLibrary& crypto) {
  unsigned long code = crypto.ERR_get_error();
  QString text;
  if (code != 0) {
    char buf[256];
    crypto.ERR_error_string_n(code, buf, sizeof buf);
    text = QString::fromLatin1(buf);
  }
  crypto.ERR_clear_error();
  return text.isEmpty() ? QStringLiteral("unknown error") : text;
}

void fail(const char* what, const QString& detail = {}) {
  qWarning().noquote() << QStringLiteral("UtilsEncrypt %1 failed: %2").arg(QLatin1String(what), detail);
}

Pkey parsePublicKey(const QString& pem) {
  const CryptoLibrary* crypto = cryptoLibrary();
  if (!crypto) return nullptr;
  const QByteArray der = UtilsEncrypt::pemToDer(pem);
  if (der.isEmpty()) return nullptr;
  // X.509 SubjectPublicKeyInfo, or a bare PKCS#1 RSAPublicKey.
  const auto* p = reinterpret_cast<const unsigned char*>(der.constData());
  Pkey key(crypto->d2i_PUBKEY(nullptr, &p, der.size()));
  if (!key) {
    p = reinterpret_cast<const unsigned char*>(der.constData());
    key.reset(crypto->d2i_PublicKey(EVP_PKEY_RSA, nullptr, &p, der.size()));
  }
  if (key && !crypto->EVP_PKEY_is_a(key.get(), "RSA")) key.reset();
  crypto->ERR_clear_error();
  return key;
}

Pkey parsePrivateKey(const QString& pem) {
  const CryptoLibrary* crypto = cryptoLibrary();
  if (!crypto) return nullptr;
  const QByteArray der = UtilsEncrypt::pemToDer(pem);
  if (der.isEmpty()) return nullptr;
  // PKCS#8, or a traditional PKCS#1 RSAPrivateKey.
  const auto* p = reinterpret_cast<const unsigned char*>(der.constData());
  Pkey key(crypto->d2i_AutoPrivateKey(nullptr, &p, der.size()));
  if (key && !crypto->EVP_PKEY_is_a(key.get(), "RSA")) key.reset();
  crypto->ERR_clear_error();
  return key;
}

// Parsing a PEM text costs more than the RSA operation itself, and the same two texts are
// used by every request: the parsed key of each recent text is kept and shared (a parsed
// key may be used by several threads at once, each with a context of its own). A text
// that does not parse is not kept, so it is tried again, and fails again, at each call.
class KeyCache {
 public:
  using Parse = Pkey (*)(const QString&);
  explicit KeyCache(Parse parse) : parse_(parse) {}

  Pkey get(const QString& pem) {
    {
      std::lock_guard lock(mutex_);
      for (const Entry& e : entries_)
        if (e.pem == pem) return share(e.key.get());
    }
    Pkey key = parse_(pem);
    if (!key) return nullptr;
    std::lock_guard lock(mutex_);
    // Few texts are ever in use (the process's own and, in tests, a pair or two):
    // the oldest entry makes room.
    if (entries_.size() == kEntries) entries_.erase(entries_.begin());
    entries_.push_back({pem, share(key.get())});
    return key;
  }

 private:
  static constexpr std::size_t kEntries = 4;
  struct Entry {
    QString pem;
    Pkey key;
  };
  static Pkey share(EVP_PKEY* key) {
    cryptoLibrary()->EVP_PKEY_up_ref(key);
    return Pkey(key);
  }

  Parse parse_;
  std::mutex mutex_;
  std::vector<Entry> entries_;
};

Pkey publicKeyFromPem(const QString& pem) {
  static KeyCache cache(parsePublicKey);
  return cache.get(pem);
}

Pkey privateKeyFromPem(const QString& pem) {
  static KeyCache cache(parsePrivateKey);
  return cache.get(pem);
}

const EVP_CIPHER* aesCipherFor(const CryptoLibrary& crypto, qsizetype keyBytes) {
  switch (keyBytes) {
    case 16: return crypto.EVP_aes_128_ecb();
    case 24: return crypto.EVP_aes_192_ecb();
    case 32: return crypto.EVP_aes_256_ecb();
    default: return nullptr;
  }
}

// Runs the cipher over `input` into `out` (room for input.size() + 16 bytes; may be the
// input itself). The number of bytes written, or -1 on failure.
qsizetype aesRun(QByteArrayView input, QByteArrayView key, bool encrypt, unsigned char* out) {
  const CryptoLibrary* crypto = cryptoLibrary();
  if (!crypto) {
    fail(encrypt ? "aesEncrypt" : "aesDecrypt", QStringLiteral("no cryptography library"));
    return -1;
  }
  const EVP_CIPHER* cipher = aesCipherFor(*crypto, key.size());
  if (!cipher) {
    fail(encrypt ? "aesEncrypt" : "aesDecrypt", QStringLiteral("key of %1 bytes").arg(key.size()));
    return -1;
  }
  CipherCtx ctx(crypto->EVP_CIPHER_CTX_new());
  if (!ctx || crypto->EVP_CipherInit_ex(ctx.get(), cipher, nullptr,
                                        reinterpret_cast<const unsigned char*>(key.data()), nullptr, encrypt ? 1 : 0) != 1) {
    fail(encrypt ? "aesEncrypt" : "aesDecrypt", opensslError(*crypto));
    return -1;
  }
  int n = 0;
  int tail = 0;
  if (crypto->EVP_CipherUpdate(ctx.get(), out, &n, reinterpret_cast<const unsigned char*>(input.data()), int(input.size())) != 1 ||
      crypto->EVP_CipherFinal_ex(ctx.get(), out + n, &tail) != 1) {
    fail(encrypt ? "aesEncrypt" : "aesDecrypt", opensslError(*crypto));
    return -1;
  }
  return n + tail;
}

QByteArray aesRun(QByteArrayView input, QByteArrayView key, bool encrypt) {
  QByteArray out(input.size() + 16, Qt::Uninitialized);
  const qsizetype n = aesRun(input, key, encrypt, reinterpret_cast<unsigned char*>(out.data()));
  if (n < 0) return {};
  out.truncate(n);
  return out;
}

}  // namespace

const QStringList& keyAlphabet() {
  static const QStringList table = [] {
    QStringList t;
    t.reserve(72);
    for (char c = 'A'; c <= 'Z'; ++c) t << QString(QLatin1Char(c));
    for (char c = 'a'; c <= 'z'; ++c) t << QString(QLatin1Char(c));
    for (char c = '0'; c <= '9'; ++c) t << QString(QLatin1Char(c));
    for (const char c : {'(', ')', '!', '@', '#', '$', '%', '^', '&', '*'}) t << QString(QLatin1Char(c));
    return t;
  }();
  return table;
}

QString UtilsEncrypt::randomKey() {
  const QStringList& alphabet = keyAlphabet();
  const int n = int(alphabet.size());
  // Rejection sampling keeps every index equally likely: bytes at or above the largest
  // multiple of 72 below 256 are drawn again.
  const int limit = 256 / n * n;
  const CryptoLibrary* crypto = cryptoLibrary();
  if (!crypto) {
    fail("randomKey", QStringLiteral("no cryptography library"));
    return {};
  }
  QString key;
  key.reserve(16);
  unsigned char buf[64];
  while (key.size() < 16) {
    if (crypto->RAND_bytes(buf, sizeof buf) != 1) {
      // The system generator failing leaves no safe key to make; an empty key makes
      // the AES step fail visibly rather than use a guessable one.
      fail("randomKey", opensslError(*crypto));
      return {};
    }
    for (unsigned char b : buf) {
      if (b >= limit) continue;
      key += alphabet[b % n];
      if (key.size() == 16) break;
    }
  }
  return key;
}

QByteArray UtilsEncrypt::pemToDer(const QString& pem) {
  QByteArray joined;
  bool any = false;
  for (const QString& line : pem.split(QLatin1Char('\n'))) {
    if (line.startsWith(QLatin1String("-----BEGIN")) || line.startsWith(QLatin1String("-----END"))) continue;
    joined += line.toLatin1();
    any = true;
  }
  if (!any) return {};
  bool ok = false;
  QByteArray der = Base64::decode(joined, &ok);
  return ok ? der : QByteArray();
}

QByteArray UtilsEncrypt::rsaEncryptBytes(QByteArrayView plain, const QString& publicKeyPem) {
  Pkey key = publicKeyFromPem(publicKeyPem);
  if (!key) {
    fail("rsaEncrypt", QStringLiteral("unusable public key"));
    return {};
  }
  // A key was parsed, so the library is loaded.
  const CryptoLibrary& crypto = *cryptoLibrary();
  PkeyCtx ctx(crypto.EVP_PKEY_CTX_new(key.get(), nullptr));
  size_t len = 0;
  if (!ctx || crypto.EVP_PKEY_encrypt_init(ctx.get()) <= 0 ||
      crypto.EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PKCS1_PADDING) <= 0 ||
      crypto.EVP_PKEY_encrypt(ctx.get(), nullptr, &len, reinterpret_cast<const unsigned char*>(plain.data()),
                              plain.size()) <= 0) {
    fail("rsaEncrypt", opensslError(crypto));
    return {};
  }
  QByteArray out(qsizetype(len), Qt::Uninitialized);
  if (crypto.EVP_PKEY_encrypt(ctx.get(), reinterpret_cast<unsigned char*>(out.data()), &len,
                              reinterpret_cast<const unsigned char*>(plain.data()), plain.size()) <= 0) {
    fail("rsaEncrypt", opensslError(crypto));
    return {};
  }
  out.truncate(qsizetype(len));
  return out;
}

QByteArray UtilsEncrypt::rsaDecryptBytes(QByteArrayView cipher, const QString& privateKeyPem) {
  Pkey key = privateKeyFromPem(privateKeyPem);
  if (!key) {
    fail("rsaDecrypt", QStringLiteral("unusable private key"));
    return {};
  }
  if (cipher.isEmpty()) {
    fail("rsaDecrypt", QStringLiteral("nothing to decrypt"));
    return {};
  }
  // A key was parsed, so the library is loaded.
  const CryptoLibrary& crypto = *cryptoLibrary();
  PkeyCtx ctx(crypto.EVP_PKEY_CTX_new(key.get(), nullptr));
  size_t len = 0;
  if (!ctx || crypto.EVP_PKEY_decrypt_init(ctx.get()) <= 0 ||
      crypto.EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PKCS1_PADDING) <= 0 ||
      crypto.EVP_PKEY_decrypt(ctx.get(), nullptr, &len, reinterpret_cast<const unsigned char*>(cipher.data()),
                              cipher.size()) <= 0) {
    fail("rsaDecrypt", opensslError(crypto));
    return {};
  }
  QByteArray out(qsizetype(len), Qt::Uninitialized);
  if (crypto.EVP_PKEY_decrypt(ctx.get(), reinterpret_cast<unsigned char*>(out.data()), &len,
                              reinterpret_cast<const unsigned char*>(cipher.data()), cipher.size()) <= 0) {
    fail("rsaDecrypt", opensslError(crypto));
    return {};
  }
  out.truncate(qsizetype(len));
  return out;
}

QByteArray UtilsEncrypt::aesEncryptBytes(QByteArrayView plain, QByteArrayView key) {
  return aesRun(plain, key, true);
}

QByteArray UtilsEncrypt::aesDecryptBytes(QByteArrayView cipher, QByteArrayView key) {
  return aesRun(cipher, key, false);
}

bool UtilsEncrypt::aesDecryptInPlace(QByteArray& data, QByteArrayView key) {
  // Decryption never writes ahead of what it has read, so the output may be the input.
  auto* bytes = reinterpret_cast<unsigned char*>(data.data());
  const qsizetype n = aesRun(data, key, false, bytes);
  data.truncate(n < 0 ? 0 : n);
  return n >= 0;
}

QString UtilsEncrypt::rsaEncrypt(const QString& text, const QString& publicKeyPem) {
  const QByteArray cipher =
      rsaEncryptBytes(text.toUtf8(), publicKeyPem.isEmpty() ? serverPublicKey() : publicKeyPem);
  return cipher.isEmpty() ? QString() : QString::fromLatin1(Base64::encode(cipher));
}

QString UtilsEncrypt::aesEncrypt(const QString& text, const QString& key) {
  const QByteArray cipher = aesEncryptBytes(text.toUtf8(), key.toUtf8());
  return cipher.isEmpty() ? QString() : QString::fromLatin1(Base64::encode(cipher, 64, "\r\n"));
}

QString UtilsEncrypt::rsaDecrypt(const QString& base64, const QString& privateKeyPem) {
  bool ok = false;
  const QByteArray cipher = Base64::decode(base64.toLatin1(), &ok);
  if (!ok) {
    fail("rsaDecrypt", QStringLiteral("not Base64"));
    return {};
  }
  const QByteArray plain = rsaDecryptBytes(cipher, privateKeyPem.isEmpty() ? appPrivateKey() : privateKeyPem);
  const QString text = Utf8::decode(plain, &ok);
  if (!ok) fail("rsaDecrypt", QStringLiteral("not UTF-8"));
  return text;
}

QString UtilsEncrypt::aesDecrypt(const QString& base64, const QString& key) {
  bool ok = false;
  const QByteArray cipher = Base64::decode(base64.toLatin1(), &ok);
  if (!ok) {
    fail("aesDecrypt", QStringLiteral("not Base64"));
    return {};
  }
  const QByteArray plain = aesDecryptBytes(cipher, key.toUtf8());
  const QString text = Utf8::decode(plain, &ok);
  if (!ok) fail("aesDecrypt", QStringLiteral("not UTF-8"));
  return text;
}

void UtilsEncrypt::setServerPublicKey(const QString& pem) {
  std::lock_guard lock(g_keyMutex);
  g_serverPublicKey = pem;
}

void UtilsEncrypt::setAppPrivateKey(const QString& pem) {
  std::lock_guard lock(g_keyMutex);
  g_appPrivateKey = pem;
}

QString UtilsEncrypt::serverPublicKey() {
  std::lock_guard lock(g_keyMutex);
  return g_serverPublicKey;
}

QString UtilsEncrypt::appPrivateKey() {
  std::lock_guard lock(g_keyMutex);
  return g_appPrivateKey;
}
