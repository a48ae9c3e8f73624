#pragma once
// Opening an address on the platform's side, outside the application. The application's
// settings address shows the platform's settings page of this application. Other
// addresses cannot be opened on this machine: they are refused. Every open is recorded.

#include <QObject>
#include <QUrl>

#include <functional>

#include "platform/services/CallRecorder.h"

namespace platform {

class URLOpener : public CallRecorder {
 public:
  static URLOpener& shared();
  // The address of the application's page in the platform's settings.
  static QUrl openSettingsURL();

  // Main thread. `completion` (optional) runs later on the main thread with whether the
  // address was opened, unless `context` is gone by then.
  void open(const QUrl& url, const QObject* context = nullptr, std::function<void(bool)> completion = {});
};

}  // namespace platform
