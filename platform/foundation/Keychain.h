#pragma once
// The keychain: generic-password items, each found by its service and account and
// holding a few bytes, scoped to this application. The system keychain is the Secret
// Service (through libsecret); when none is reachable every call fails, as a locked or
// missing keychain would. Nothing is ever kept in a plain file instead.
// Tests install an InMemoryKeychain.

#include <QByteArray>
#include <QMap>
#include <QString>

#include <atomic>
#include <mutex>
#include <optional>
#include <utility>

namespace platform {

class Keychain {
 public:
  enum class Status {
    Success,
    DuplicateItem,  // add: an item already exists under the service and account
    ItemNotFound,   // copy: no such item
    Unavailable,    // no keychain reachable (no Secret Service, timed out)
    Failed,         // the keychain answered with an error
  };

  virtual ~Keychain() = default;

  // Adds one item. An existing item under the same service and account is left as it is
  // and the add fails with DuplicateItem: an add never updates.
  virtual Status add(const QString& service, const QString& account, const QByteArray& data) = 0;
  // The data of the item under the service and account.
  virtual Status copyMatching(const QString& service, const QString& account, QByteArray* data) = 0;

  // The keychain in force: the installed one, else the system's.
  static Keychain& shared();
  // Installs `k` (not owned) as the shared keychain; nullptr restores the system's.
  static void setSharedForTesting(Keychain* k);
};

// The Secret Service through libsecret's synchronous calls. Items carry the application's
// identifier as an attribute, so two applications of one user never see each other's.
class SecretServiceKeychain : public Keychain {
 public:
  // `timeoutMs` bounds each call; a call that takes longer is cancelled, and the keychain
  // counts as unavailable for the rest of the process (a hung service must not stall
  // every request that carries the device identity).
  explicit SecretServiceKeychain(QString applicationId, int timeoutMs = 3000);

  Status add(const QString& service, const QString& account, const QByteArray& data) override;
  Status copyMatching(const QString& service, const QString& account, QByteArray* data) override;

  // Whether a session bus can be found at all. Without one there is no Secret Service, and
  // asking libsecret would only try to launch a bus.
  static bool sessionBusConfigured();

 private:
  QString applicationId_;
  int timeoutMs_;
  std::atomic<bool> broken_{false};
};

// A keychain held in memory, for tests. It can be switched unavailable, in which case
// every call fails with Unavailable and nothing changes.
class InMemoryKeychain : public Keychain {
 public:
  Status add(const QString& service, const QString& account, const QByteArray& data) override;
  Status copyMatching(const QString& service, const QString& account, QByteArray* data) override;

  void setAvailable(bool available);
  // Direct access to the stored items, bypassing availability.
  std::optional<QByteArray> item(const QString& service, const QString& account) const;
  void setItem(const QString& service, const QString& account, const QByteArray& data);
  void clear();
  // Calls made so far (successful or not).
  int addCount() const;
  int copyCount() const;

 private:
  mutable std::mutex mutex_;
  QMap<std::pair<QString, QString>, QByteArray> items_;
  bool available_ = true;
  int adds_ = 0;
  int copies_ = 0;
};

}  // namespace platform
