#pragma once
// Opening an address on the platform's side, outside the application. What this machine
// can open:
// - the application's settings address: the platform's settings page of this application;
// - a store-application address ("itms-apps://host/path"): there is no store program
//   here, so the same host and path open over https in the desktop browser.
// Any other address cannot be opened: canOpen() says no and open() refuses it. Every open
// is recorded.

#include <QObject>
#include <QUrl>

#include <functional>
#include <optional>

#include "platform/services/CallRecorder.h"

namespace platform {

class URLOpener : public CallRecorder {
 public:
  virtual ~URLOpener() = default;

  // The system's opener, or the one a test installed.
  static URLOpener& shared();
  // Installs `opener` (not owned); nullptr restores the system's.
  static void setSharedForTesting(URLOpener* opener);

  // The address of the application's page in the platform's settings.
  static QUrl openSettingsURL();
  // The scheme of the store application's addresses.
  static QString storeScheme() { return QStringLiteral("itms-apps"); }
  // Where a store-application address opens on this machine: the same host and path over
  // https (an invalid QUrl for any other address).
  static QUrl storeWebAddress(const QUrl& url);

  // Whether open() would open the address.
  virtual bool canOpen(const QUrl& url) const;
  // Main thread. `completion` (optional) runs later on the main thread with whether the
  // address was opened, unless `context` is gone by then.
  virtual void open(const QUrl& url, const QObject* context = nullptr, std::function<void(bool)> completion = {});

 protected:
  // Opens what canOpen() allows; true when it was opened.
  virtual bool openNow(const QUrl& url);
  static void deliver(const QObject* context, std::function<void(bool)> completion, bool opened);
};

// Opens nothing: records "open <address>" and answers canOpen() as told (by default as the
// system's opener would).
class FakeURLOpener : public URLOpener {
 public:
  bool canOpen(const QUrl& url) const override;
  void setCanOpen(std::optional<bool> answer) { canOpen_ = answer; }

 protected:
  bool openNow(const QUrl& url) override;

 private:
  std::optional<bool> canOpen_;
};

}  // namespace platform
