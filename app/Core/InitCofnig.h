#pragma once
// The service configuration handed by the application delegate to the core at start:
// the service domain and the two RSA keys in PEM text.

#include <QString>

class InitCofnig {
 public:
  QString domain;      // host name without scheme or path
  QString publicKey;   // PEM of the service's RSA public key
  QString privateKey;  // PEM of the application's RSA private key (PKCS#8)
};
