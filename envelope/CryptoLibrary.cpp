/*
 * Turns a shared library into a table of function pointers by expanding the header's function list
 * once over `dlsym`. The loader reports failure through its return value and `error`; the accessor
 * at the end runs it once and shares the one table.
 */
#include "envelope/CryptoLibrary.h"

#include <QDebug>

#include <dlfcn.h>

#define PELLORA_STRINGIFY_(x) #x
// The extra step lets the version macro expand first: 3 gives "3", where a single `#` would give
// the macro's own name.
#define PELLORA_STRINGIFY(x) PELLORA_STRINGIFY_(x)

// A test build may name another library to see the envelope without one.
#ifndef PELLORA_CRYPTO_LIBRARY_NAME
#define PELLORA_CRYPTO_LIBRARY_NAME "libcrypto.so." PELLORA_STRINGIFY(OPENSSL_VERSION_MAJOR)
#endif

const char* cryptoLibraryName() { return PELLORA_CRYPTO_LIBRARY_NAME; }

std::optional<CryptoLibrary> loadCryptoLibrary(const char* libraryName, QString* error) {
  // RTLD_LOCAL: nothing loaded later binds to these symbols by accident.
  void* handle = dlopen(libraryName, RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    // `dlerror` clears its message when read, so it is called once and kept.
    const char* why = dlerror();
    if (error)
      *error = QStringLiteral("the library %1 cannot be loaded: %2")
                   .arg(QLatin1String(libraryName), why ? QString::fromLocal8Bit(why) : QStringLiteral("unknown error"));
    return std::nullopt;
  }
  CryptoLibrary library;
  const char* missing = nullptr;
// After the first miss the remaining expansions do nothing, so `missing` keeps that name.
#define PELLORA_CRYPTO_RESOLVE(name)                                                   \
  if (!missing) {                                                                      \
    library.name = reinterpret_cast<decltype(library.name)>(dlsym(handle, #name));     \
    if (!library.name) missing = #name;                                                \
  }
  PELLORA_CRYPTO_FUNCTIONS(PELLORA_CRYPTO_RESOLVE)
#undef PELLORA_CRYPTO_RESOLVE
  if (missing) {
    if (error)
      *error = QStringLiteral("the library %1 has no function %2")
                   .arg(QLatin1String(libraryName), QLatin1String(missing));
    dlclose(handle);
    return std::nullopt;
  }
  // The handle is never closed: the library stays for the rest of the run.
  return library;
}

const CryptoLibrary* cryptoLibrary() {
  // Initialised once even when threads race; a failed load is kept too, so it is not retried.
  static const std::optional<CryptoLibrary> library = [] {
    QString error;
    std::optional<CryptoLibrary> loaded = loadCryptoLibrary(cryptoLibraryName(), &error);
    if (!loaded) qWarning().noquote() << QStringLiteral("Envelope unavailable: %1").arg(error);
    return loaded;
  }();
  return library ? &*library : nullptr;
}
