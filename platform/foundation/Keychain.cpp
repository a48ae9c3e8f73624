#include "platform/foundation/Keychain.h"

// GLib's headers use the word "signals" as a field name, which Qt defines as a macro.
#pragma push_macro("signals")
#undef signals
#include <libsecret/secret.h>
#pragma pop_macro("signals")

#include <QDebug>
#include <QFileInfo>

#include <chrono>
#include <condition_variable>
#include <memory>

#include "platform/foundation/Bundle.h"
#include "platform/foundation/Dispatch.h"

namespace platform {
namespace {

std::atomic<Keychain*> g_installed{nullptr};

const SecretSchema* schema() {
  static const SecretSchema s = [] {
    SecretSchema x{};
    x.name = "org.pellora.GenericPassword";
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

// A call into libsecret, run on the blocking pool so the caller can give up on it.
struct Call {
  std::mutex mutex;
  std::condition_variable cv;
  bool done = false;
  GCancellable* cancellable = g_cancellable_new();
  Keychain::Status status = Keychain::Status::Failed;
  QByteArray data;
  ~Call() { g_object_unref(cancellable); }
};

Keychain::Status statusOf(GError* error) {
  // An error of the Secret Service itself is a refusal; anything on the way (no bus, no
  // service on it, a cancelled call) means there is no keychain to talk to.
  const bool serviceError = error->domain == SECRET_ERROR;
  // The identity code retries on every call while the keychain fails: say it once.
  static std::atomic<bool> warned{false};
  if (!warned.exchange(true)) qWarning().noquote() << "keychain:" << error->message;
  g_error_free(error);
  return serviceError ? Keychain::Status::Failed : Keychain::Status::Unavailable;
}

// Looks the item up; Success with its bytes, ItemNotFound, or an error status.
Keychain::Status lookup(const QByteArray& app, const QByteArray& service, const QByteArray& account,
                        GCancellable* cancellable, QByteArray* out) {
  GError* error = nullptr;
  SecretValue* value = secret_password_lookup_binary_sync(schema(), cancellable, &error, "application",
                                                          app.constData(), "service", service.constData(),
                                                          "account", account.constData(), nullptr);
  if (error) return statusOf(error);
  if (!value) return Keychain::Status::ItemNotFound;
  gsize length = 0;
  const gchar* bytes = secret_value_get(value, &length);
  *out = QByteArray(bytes, qsizetype(length));
  secret_value_unref(value);
  return Keychain::Status::Success;
}

}  // namespace

Keychain& Keychain::shared() {
  if (Keychain* k = g_installed.load()) return *k;
  static SecretServiceKeychain system(Bundle::main().bundleIdentifier());
  return system;
}

void Keychain::setSharedForTesting(Keychain* k) { g_installed.store(k); }

// ---- Secret Service ------------------------------------------------------------

SecretServiceKeychain::SecretServiceKeychain(QString applicationId, int timeoutMs)
    : applicationId_(std::move(applicationId)), timeoutMs_(timeoutMs) {}

bool SecretServiceKeychain::sessionBusConfigured() {
  if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) return true;
  const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
  return !runtime.isEmpty() && QFileInfo::exists(runtime + "/bus");
}

namespace {
template <typename Work>
Keychain::Status runBounded(int timeoutMs, std::atomic<bool>& broken, QByteArray* out, Work work) {
  if (broken.load()) return Keychain::Status::Unavailable;
  if (!SecretServiceKeychain::sessionBusConfigured()) return Keychain::Status::Unavailable;
  auto call = std::make_shared<Call>();
  Dispatch::blocking([call, work] {
    QByteArray data;
    const Keychain::Status status = work(call->cancellable, &data);
    std::lock_guard lock(call->mutex);
    call->status = status;
    call->data = std::move(data);
    call->done = true;
    call->cv.notify_all();
  });
  std::unique_lock lock(call->mutex);
  if (call->cv.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return call->done; })) {
    if (out && call->status == Keychain::Status::Success) *out = call->data;
    return call->status;
  }
  // The service does not answer: cancel, and stop asking it in this process. The job
  // keeps its own reference to the call, so it may finish whenever it can.
  g_cancellable_cancel(call->cancellable);
  broken.store(true);
  qWarning() << "keychain: the Secret Service did not answer within" << timeoutMs << "ms";
  return Keychain::Status::Unavailable;
}
}  // namespace

Keychain::Status SecretServiceKeychain::add(const QString& service, const QString& account, const QByteArray& data) {
  const QByteArray app = applicationId_.toUtf8(), s = service.toUtf8(), a = account.toUtf8();
  return runBounded(timeoutMs_, broken_, nullptr, [app, s, a, data](GCancellable* cancellable, QByteArray*) {
    // The Secret Service replaces an item stored under the same attributes; a keychain add
    // never does, so look first.
    QByteArray existing;
    const Status found = lookup(app, s, a, cancellable, &existing);
    if (found == Status::Success) return Status::DuplicateItem;
    if (found != Status::ItemNotFound) return found;
    SecretValue* value = secret_value_new(data.constData(), gssize(data.size()), "application/octet-stream");
    const QByteArray label = s + " / " + a;
    GError* error = nullptr;
    const gboolean ok = secret_password_store_binary_sync(schema(), SECRET_COLLECTION_DEFAULT, label.constData(),
                                                          value, cancellable, &error, "application", app.constData(),
                                                          "service", s.constData(), "account", a.constData(), nullptr);
    secret_value_unref(value);
    if (error) return statusOf(error);
    return ok ? Status::Success : Status::Failed;
  });
}

Keychain::Status SecretServiceKeychain::copyMatching(const QString& service, const QString& account, QByteArray* data) {
  const QByteArray app = applicationId_.toUtf8(), s = service.toUtf8(), a = account.toUtf8();
  return runBounded(timeoutMs_, broken_, data, [app, s, a](GCancellable* cancellable, QByteArray* out) {
    return lookup(app, s, a, cancellable, out);
  });
}

// ---- in memory ---------------------------------------------------------------------

Keychain::Status InMemoryKeychain::add(const QString& service, const QString& account, const QByteArray& data) {
  std::lock_guard lock(mutex_);
  ++adds_;
  if (!available_) return Status::Unavailable;
  const auto key = std::make_pair(service, account);
  if (items_.contains(key)) return Status::DuplicateItem;
  items_.insert(key, data);
  return Status::Success;
}

Keychain::Status InMemoryKeychain::copyMatching(const QString& service, const QString& account, QByteArray* data) {
  std::lock_guard lock(mutex_);
  ++copies_;
  if (!available_) return Status::Unavailable;
  auto it = items_.constFind(std::make_pair(service, account));
  if (it == items_.constEnd()) return Status::ItemNotFound;
  if (data) *data = *it;
  return Status::Success;
}

void InMemoryKeychain::setAvailable(bool available) {
  std::lock_guard lock(mutex_);
  available_ = available;
}

std::optional<QByteArray> InMemoryKeychain::item(const QString& service, const QString& account) const {
  std::lock_guard lock(mutex_);
  auto it = items_.constFind(std::make_pair(service, account));
  if (it == items_.constEnd()) return std::nullopt;
  return *it;
}

void InMemoryKeychain::setItem(const QString& service, const QString& account, const QByteArray& data) {
  std::lock_guard lock(mutex_);
  items_.insert(std::make_pair(service, account), data);
}

void InMemoryKeychain::clear() {
  std::lock_guard lock(mutex_);
  items_.clear();
}

int InMemoryKeychain::addCount() const {
  std::lock_guard lock(mutex_);
  return adds_;
}

int InMemoryKeychain::copyCount() const {
  std::lock_guard lock(mutex_);
  return copies_;
}

}  // namespace platform
