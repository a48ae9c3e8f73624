/*
 * Decides which addresses may leave the application and hands them on. A call to open() is
 * recorded first, then checked by canOpen(), then passed to openNow(), and deliver() reports the
 * outcome later. The fake replaces the check and the opening but keeps the recording and the
 * delivery.
 */
#include "platform/services/URLOpener.h"

#include <atomic>

#include "platform/foundation/Dispatch.h"
#include "platform/services/WebPages.h"
#include "platform/ui/SettingsPage.h"

namespace platform {

namespace {
std::atomic<URLOpener*> g_installed{nullptr};
}  // namespace

URLOpener& URLOpener::shared() {
  static URLOpener system;
  URLOpener* installed = g_installed.load();
  return installed ? *installed : system;
}

void URLOpener::setSharedForTesting(URLOpener* opener) { g_installed.store(opener); }

QUrl URLOpener::openSettingsURL() { return QUrl(QStringLiteral("app-settings:")); }

QUrl URLOpener::storeWebAddress(const QUrl& url) {
  if (!url.isValid() || url.scheme().compare(storeScheme(), Qt::CaseInsensitive) != 0 || url.host().isEmpty())
    return {};
  // Only host, path and query are carried over; a port, user name or fragment is dropped.
  QUrl web;
  web.setScheme(QStringLiteral("https"));
  web.setHost(url.host());
  web.setPath(url.path());
  web.setQuery(url.query());
  return WebPages::isWebAddress(web) ? web : QUrl();
}

bool URLOpener::canOpen(const QUrl& url) const {
  return url == openSettingsURL() || storeWebAddress(url).isValid();
}

void URLOpener::open(const QUrl& url, const QObject* context, std::function<void(bool)> completion) {
  record(QStringLiteral("open ") + url.toString());
  // A refused address never reaches openNow(), and its completion gets false.
  const bool opened = canOpen(url) && openNow(url);
  deliver(context, std::move(completion), opened);
}

bool URLOpener::openNow(const QUrl& url) {
  if (url == openSettingsURL()) {
    SettingsPage::open();
    return true;
  }
  return WebPages::shared().open(storeWebAddress(url));
}

void URLOpener::deliver(const QObject* context, std::function<void(bool)> completion, bool opened) {
  if (!completion) return;
  auto run = [completion = std::move(completion), opened] { completion(opened); };
  if (context)
    Dispatch::main(context, std::move(run));
  else
    Dispatch::main(std::move(run));
}

bool FakeURLOpener::canOpen(const QUrl& url) const { return canOpen_ ? *canOpen_ : URLOpener::canOpen(url); }

// Reached only after canOpen() agreed, so the completion reports whatever the fake was told to
// answer.
bool FakeURLOpener::openNow(const QUrl& url) {
  Q_UNUSED(url);
  return true;
}

}  // namespace platform
