/*
 * Records each request to open an address, opens the settings page if it equals the settings
 * address, and hands the outcome to the optional completion through the main dispatcher.
 */
#include "platform/ui/URLOpener.h"

#include "platform/foundation/Dispatch.h"
#include "platform/ui/SettingsPage.h"

namespace platform {

URLOpener& URLOpener::shared() {
  static URLOpener opener;
  return opener;
}

QUrl URLOpener::openSettingsURL() { return QUrl(QStringLiteral("app-settings:")); }

void URLOpener::open(const QUrl& url, const QObject* context, std::function<void(bool)> completion) {
  record(QStringLiteral("open ") + url.toString());
  const bool opened = url == openSettingsURL();
  if (opened) SettingsPage::open();
  if (!completion) return;
  // The outcome is captured by value, since this may run after open() has returned.
  auto deliver = [completion = std::move(completion), opened] { completion(opened); };
  if (context)
    Dispatch::main(context, std::move(deliver));
  else
    Dispatch::main(std::move(deliver));
}

}  // namespace platform
