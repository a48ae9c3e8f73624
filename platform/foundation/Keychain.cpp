/*
 * Stores and reads small items through the Secret Service module, or in a map for tests. shared()
 * picks the installed keychain or else one system instance. In the system one, add() and
 * copyMatching() copy their arguments into a job for runBounded(), which runs it on the blocking
 * pool and waits for a limited time. Caller and job meet in a reference-counted Call; a timeout
 * sets broken_, after which that instance answers Unavailable without trying.
 */
#include "platform/foundation/Keychain.h"

#include <QDebug>
#include <QFileInfo>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <string>

#include "platform/foundation/Bundle.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/KeychainModule.h"
#include "platform/foundation/LoadableModule.h"

namespace platform {
namespace {

namespace km = keychainmodule;

std::atomic<Keychain*> g_installed{nullptr};

// The identity code retries on every call while the keychain fails: say it once.
void warnOnce(const QString& message) {
  // One flag serves every message, so after the first warning a different one is dropped too.
  static std::atomic<bool> warned{false};
  if (!warned.exchange(true)) qWarning().noquote() << "keychain:" << message;
}

// The Secret Service client, loaded on first use; null (and said once) when it cannot be.
const km::Module* secretService() {
  // Initialised once even when threads race here, and a null result is kept as well, so a failed
  // load is not tried again.
  static const km::Module* module = [] () -> const km::Module* {
    QString error;
    auto entry = reinterpret_cast<km::EntryPoint>(
        loadModuleEntry(QString::fromUtf8(PELLORA_KEYCHAIN_MODULE), km::kEntryPoint, &error));
    if (const km::Module* m = entry ? entry() : nullptr) return m;
    warnOnce(error);
    return nullptr;
  }();
  return module;
}

// A call into the Secret Service, run on the blocking pool so the caller can give up on it.
struct Call {
  explicit Call(const km::Module* m) : module(m), cancellable(m->newCancellable()) {}
  // Runs when the last of caller and job lets go, so cancelling after a timeout finds the token
  // still valid even if the job has just finished.
  ~Call() { module->release(cancellable); }
  const km::Module* module;
  // Guards done, status and data; module and cancellable are set at construction and stay as they
  // are.
  std::mutex mutex;
  std::condition_variable cv;
  bool done = false;
  void* cancellable;
  Keychain::Status status = Keychain::Status::Failed;
  QByteArray data;
};

// ItemNotFound is an ordinary answer and stays out of the log.
Keychain::Status statusOf(km::Result result, const std::string& message) {
  switch (result) {
    case km::Result::Success: return Keychain::Status::Success;
    case km::Result::ItemNotFound: return Keychain::Status::ItemNotFound;
    case km::Result::ServiceError: warnOnce(QString::fromStdString(message)); return Keychain::Status::Failed;
    case km::Result::Unavailable: warnOnce(QString::fromStdString(message)); return Keychain::Status::Unavailable;
  }
  return Keychain::Status::Failed;
}

// Looks the item up; Success with its bytes, ItemNotFound, or an error status.
Keychain::Status lookup(const km::Module* module, const QByteArray& app, const QByteArray& service,
                        const QByteArray& account, void* cancellable, QByteArray* out) {
  std::string data, message;
  const km::Result result =
      module->lookup(app.toStdString(), service.toStdString(), account.toStdString(), cancellable, &data, &message);
  // The length is passed explicitly, so zero bytes in the data survive; on any other result `out`
  // stays untouched.
  if (result == km::Result::Success) *out = QByteArray(data.data(), qsizetype(data.size()));
  return statusOf(result, message);
}

}  // namespace

Keychain& Keychain::shared() {
  // Checked on every call and before the static, so the system keychain is not built while another
  // is installed.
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
// Runs `work` with a time limit. The checks come before the module is loaded, so without a session
// bus it is not loaded at all. `out` may be null, and is written only on Success.
template <typename Work>
Keychain::Status runBounded(int timeoutMs, std::atomic<bool>& broken, QByteArray* out, Work work) {
  if (broken.load()) return Keychain::Status::Unavailable;
  if (!SecretServiceKeychain::sessionBusConfigured()) return Keychain::Status::Unavailable;
  const km::Module* module = secretService();
  if (!module) return Keychain::Status::Unavailable;
  auto call = std::make_shared<Call>(module);
  // Captures by value, and hands the data back through the call rather than `out`, because the job
  // may still run after this function has returned.
  Dispatch::blocking([call, work] {
    QByteArray data;
    // Runs without the lock: wait_for must take the mutex again to return, so holding it here
    // would defeat the timeout.
    const Keychain::Status status = work(call->module, call->cancellable, &data);
    std::lock_guard lock(call->mutex);
    call->status = status;
    call->data = std::move(data);
    call->done = true;
    call->cv.notify_all();
  });
  std::unique_lock lock(call->mutex);
  // The predicate catches a job that finished before the wait began and ignores spurious wake-ups.
  if (call->cv.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return call->done; })) {
    if (out && call->status == Keychain::Status::Success) *out = call->data;
    return call->status;
  }
  // The service does not answer: cancel, and stop asking it in this process. The job
  // keeps its own reference to the call, so it may finish whenever it can.
  module->cancel(call->cancellable);
  broken.store(true);
  qWarning() << "keychain: the Secret Service did not answer within" << timeoutMs << "ms";
  return Keychain::Status::Unavailable;
}
}  // namespace

Keychain::Status SecretServiceKeychain::add(const QString& service, const QString& account, const QByteArray& data) {
  const QByteArray app = applicationId_.toUtf8(), s = service.toUtf8(), a = account.toUtf8();
  return runBounded(timeoutMs_, broken_, nullptr,
                    [app, s, a, data](const km::Module* module, void* cancellable, QByteArray*) {
    // The Secret Service replaces an item stored under the same attributes; a keychain add
    // never does, so look first.
    QByteArray existing;
    // Only ItemNotFound leads on to the store: a lookup that failed cannot rule out an existing
    // item, which the store would replace. Both steps share one time limit.
    const Status found = lookup(module, app, s, a, cancellable, &existing);
    if (found == Status::Success) return Status::DuplicateItem;
    if (found != Status::ItemNotFound) return found;
    std::string message;
    const km::Result stored = module->store(app.toStdString(), s.toStdString(), a.toStdString(),
                                            (s + " / " + a).toStdString(), data.toStdString(), cancellable, &message);
    return statusOf(stored, message);
  });
}

Keychain::Status SecretServiceKeychain::copyMatching(const QString& service, const QString& account, QByteArray* data) {
  const QByteArray app = applicationId_.toUtf8(), s = service.toUtf8(), a = account.toUtf8();
  return runBounded(timeoutMs_, broken_, data, [app, s, a](const km::Module* module, void* cancellable, QByteArray* out) {
    return lookup(module, app, s, a, cancellable, out);
  });
}

// ---- in memory ---------------------------------------------------------------------

Keychain::Status InMemoryKeychain::add(const QString& service, const QString& account, const QByteArray& data) {
  std::lock_guard lock(mutex_);
  // Counted before the availability check, so refused calls show up in addCount().
  ++adds_;
  if (!available_) return Status::Unavailable;
  const auto key = std::make_pair(service, account);
  // Needed because QMap::insert would replace the stored value.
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
  // With a null `data` the call merely tells whether the item exists.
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

// Replaces an existing item, unlike add(), and leaves the counters alone.
void InMemoryKeychain::setItem(const QString& service, const QString& account, const QByteArray& data) {
  std::lock_guard lock(mutex_);
  items_.insert(std::make_pair(service, account), data);
}

// The counters and the availability keep their values.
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
