/*
 * Checks that an address is a web address and passes it to the desktop's browser. Both the real
 * and the fake opener apply isWebAddress() themselves, so callers need not check first.
 */
#include "platform/services/WebPages.h"

#include <QDesktopServices>

#include <atomic>

namespace platform {

namespace {
std::atomic<WebPages*> g_installed{nullptr};
}  // namespace

WebPages& WebPages::shared() {
  static WebPages system;
  WebPages* installed = g_installed.load();
  return installed ? *installed : system;
}

void WebPages::setSharedForTesting(WebPages* pages) { g_installed.store(pages); }

bool WebPages::isWebAddress(const QUrl& url) {
  if (!url.isValid() || url.isRelative() || url.host().isEmpty()) return false;
  const QString scheme = url.scheme().toLower();
  return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

QUrl WebPages::webAddress(const QString& text) {
  // Trimming comes first because strict parsing rejects stray spaces. A text without a scheme,
  // such as "example.com", parses as relative and is refused.
  const QUrl url(text.trimmed(), QUrl::StrictMode);
  return isWebAddress(url) ? url : QUrl();
}

bool WebPages::open(const QUrl& url) {
  if (!isWebAddress(url)) {
    qWarning("web page: \"%s\" is not a web address; nothing opened", qPrintable(url.toString()));
    return false;
  }
  if (QDesktopServices::openUrl(url)) return true;
  qWarning("web page: the system could not open %s", qPrintable(url.toString()));
  return false;
}

bool FakeWebPages::open(const QUrl& url) {
  // A refused address is not recorded.
  if (!isWebAddress(url)) return false;
  record(QStringLiteral("open ") + url.toString());
  return true;
}

}  // namespace platform
