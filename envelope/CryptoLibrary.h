#pragma once
// OpenSSL's libcrypto, loaded on the envelope's first operation instead of with the program:
// nothing before the first picture needs it, and every library the program loads at start
// adds to the launch. The headers still give the types and constants, and each function's
// type is taken from its own declaration, so a call through the table is checked by the
// compiler exactly like a direct one.

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

#include <QString>

#include <optional>

// Every libcrypto function the envelope calls.
#define PELLORA_CRYPTO_FUNCTIONS(X)                                                              \
  X(ERR_get_error) X(ERR_error_string_n) X(ERR_clear_error)                                      \
  X(RAND_bytes)                                                                                  \
  X(d2i_PUBKEY) X(d2i_PublicKey) X(d2i_AutoPrivateKey)                                           \
  X(EVP_PKEY_is_a) X(EVP_PKEY_up_ref) X(EVP_PKEY_free)                                           \
  X(EVP_PKEY_CTX_new) X(EVP_PKEY_CTX_free) X(EVP_PKEY_CTX_set_rsa_padding)                       \
  X(EVP_PKEY_encrypt_init) X(EVP_PKEY_encrypt) X(EVP_PKEY_decrypt_init) X(EVP_PKEY_decrypt)      \
  X(EVP_CIPHER_CTX_new) X(EVP_CIPHER_CTX_free)                                                   \
  X(EVP_CipherInit_ex) X(EVP_CipherUpdate) X(EVP_CipherFinal_ex)                                 \
  X(EVP_EncryptInit_ex) X(EVP_EncryptUpdate) X(EVP_EncryptFinal_ex)                              \
  X(EVP_aes_128_ecb) X(EVP_aes_192_ecb) X(EVP_aes_256_ecb)

struct CryptoLibrary {
#define PELLORA_CRYPTO_FIELD(name) decltype(&::name) name = nullptr;
  PELLORA_CRYPTO_FUNCTIONS(PELLORA_CRYPTO_FIELD)
#undef PELLORA_CRYPTO_FIELD
};

// The libcrypto of the major version the program was built against, "libcrypto.so.3"
// (a test build names a missing one to see the envelope without it).
const char* cryptoLibraryName();

// The functions of the library, loaded on the first call and kept for the rest of the run;
// null when the library or one of its functions cannot be loaded, which is said once on the
// console and leaves every envelope operation failing as it does with an unusable key.
// Any thread.
const CryptoLibrary* cryptoLibrary();

// Loads `libraryName` and resolves every function from it; nothing, with `error` naming the
// library or the first missing function, when that fails. Each successful call keeps the
// library loaded for the rest of the run. cryptoLibrary() is this with cryptoLibraryName().
std::optional<CryptoLibrary> loadCryptoLibrary(const char* libraryName, QString* error);
