// The Secret Service client on libsecret, built as a module the application loads on its
// first keychain call (see platform/foundation/KeychainModule.h).
#include "platform/foundation/KeychainModule.h"

#include <libsecret/secret.h>

namespace platform::keychainmodule {
namespace {

// Built once, on the first call, and shared by lookup and store so that both use the same
// attributes. Zeroing the struct leaves a null name after the third attribute, which ends the
// list.
const SecretSchema* schema() {
  static const SecretSchema s = [] {
    SecretSchema x{};
    x.name = "org.pellora.GenericPassword";
    // With no flags set, the schema's name takes part in matching too, so changing it would hide
    // items already stored.
    x.flags = SECRET_SCHEMA_NONE;
    x.attributes[0].name = "application";
    x.attributes[0].type = SECRET_SCHEMA_ATTRIBUTE_STRING;
    x.attributes[1].name = "service";
    x.attributes[1].type = SECRET_SCHEMA_ATTRIBUTE_STRING;
    x.attributes[2].name = "account";
    x.attributes[2].type = SECRET_SCHEMA_ATTRIBUTE_STRING;
    return x;
  }();
  return &s;
}

// Takes ownership of `error`, so the text is copied before the free. A cancelled call carries an
// error of GIO's domain and therefore comes back as Unavailable.
Result failure(GError* error, std::string* message) {
  // An error of the Secret Service itself is a refusal; anything on the way means there is
  // no keychain to talk to.
  const Result result = error->domain == SECRET_ERROR ? Result::ServiceError : Result::Unavailable;
  *message = error->message ? error->message : "";
  g_error_free(error);
  return result;
}

// The caller owns the reference returned here and gives it up through release. Cancelling from
// another thread is what can end a blocked lookup or store early.
void* newCancellable() { return g_cancellable_new(); }
void cancel(void* c) { g_cancellable_cancel(static_cast<GCancellable*>(c)); }
void release(void* c) { g_object_unref(c); }

Result lookup(const std::string& app, const std::string& service, const std::string& account, void* cancellable,
              std::string* data, std::string* message) {
  GError* error = nullptr;
  SecretValue* value = secret_password_lookup_binary_sync(schema(), static_cast<GCancellable*>(cancellable), &error,
                                                          "application", app.c_str(), "service", service.c_str(),
                                                          "account", account.c_str(), nullptr);
  // The error is tested first, since a null value comes back both on failure and when nothing
  // matches.
  if (error) return failure(error, message);
  if (!value) return Result::ItemNotFound;
  gsize length = 0;
  const gchar* bytes = secret_value_get(value, &length);
  // The explicit length keeps any NUL bytes in the secret. The bytes belong to `value`, so they
  // are copied before it is released.
  data->assign(bytes, length);
  secret_value_unref(value);
  return Result::Success;
}

Result store(const std::string& app, const std::string& service, const std::string& account, const std::string& label,
             const std::string& data, void* cancellable, std::string* message) {
  SecretValue* value = secret_value_new(data.data(), gssize(data.size()), "application/octet-stream");
  GError* error = nullptr;
  // An item with the same three attributes is updated rather than duplicated. The names passed
  // must match the schema's, and the list must end with a null pointer.
  const gboolean ok = secret_password_store_binary_sync(
      schema(), SECRET_COLLECTION_DEFAULT, label.c_str(), value, static_cast<GCancellable*>(cancellable), &error,
      "application", app.c_str(), "service", service.c_str(), "account", account.c_str(), nullptr);
  // Released before the result is looked at, so the failure path does not leak it.
  secret_value_unref(value);
  if (error) return failure(error, message);
  return ok ? Result::Success : Result::ServiceError;
}

const Module kModule{&newCancellable, &cancel, &release, &lookup, &store};

}  // namespace
}  // namespace platform::keychainmodule

extern "C" __attribute__((visibility("default"))) const platform::keychainmodule::Module* pellora_keychain_module() {
  return &platform::keychainmodule::kModule;
}
