#include "platform/ui/URLOpener.h"

#include "platform/foundation/Dispatch.h"
#include "platform/ui/SettingsPage.h"

namespace platform {

URLOpener& URLOpener::shared() {
  static URLOpener opener;
  return opener;
}

QUrl URLOpener::openSettingsURL() { return QUrl(QStringLiteral("app-settings:")); }

void URLOpener::open(const QUrl& url, std::function<void(bool)> completion) {
  record(QStringLiteral("open ") + url.toString());
  const bool opened = url == openSettingsURL();
  if (opened) SettingsPage::open();
  if (completion) Dispatch::main([completion = std::move(completion), opened] { completion(opened); });
}

}  // namespace platform
