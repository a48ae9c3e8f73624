#include "support/TestKeys.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>

#include <stdexcept>

#include "envelope/UtilsEncrypt.h"

namespace TestKeys {
namespace {

QString bioText(BIO* bio) {
  char* data = nullptr;
  const long n = BIO_get_mem_data(bio, &data);
  return QString::fromLatin1(data, n).trimmed();
}

Pair generate() {
  EVP_PKEY* key = EVP_RSA_gen(1024);
  if (!key) throw std::runtime_error("RSA key generation failed");
  BIO* pub = BIO_new(BIO_s_mem());
  BIO* priv = BIO_new(BIO_s_mem());
  PEM_write_bio_PUBKEY(pub, key);
  PEM_write_bio_PrivateKey(priv, key, nullptr, nullptr, 0, nullptr, nullptr);  // PKCS#8
  Pair pair{bioText(pub), bioText(priv)};
  BIO_free(pub);
  BIO_free(priv);
  EVP_PKEY_free(key);
  return pair;
}

}  // namespace

const Pair& server() {
  static const Pair pair = generate();
  return pair;
}

const Pair& app() {
  static const Pair pair = generate();
  return pair;
}

void installAppKeys() {
  UtilsEncrypt::setServerPublicKey(server().publicPem);
  UtilsEncrypt::setAppPrivateKey(app().privatePem);
}

}  // namespace TestKeys
