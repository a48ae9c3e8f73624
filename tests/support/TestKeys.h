#pragma once
// RSA pairs for tests that need working keys: generated in-process once per test run and
// kept. No key of any build is used by a test.

#include <QString>

namespace TestKeys {
struct Pair {
  QString publicPem;   // SubjectPublicKeyInfo
  QString privatePem;  // PKCS#8
};
// The service's pair (the application seals with its public half) and the application's
// pair (the service seals replies with its public half).
const Pair& server();
const Pair& app();
// Installs server().publicPem and app().privatePem as the keys of the process.
void installAppKeys();
}  // namespace TestKeys
