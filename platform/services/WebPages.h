#pragma once
// Web pages (terms, privacy) open in the user's own browser. Only absolute http and https
// addresses with a host are web pages: anything else would hand a local file or a program
// to the system, and is refused.

#include <QUrl>

#include "platform/services/CallRecorder.h"

namespace platform {

class WebPages {
 public:
  virtual ~WebPages() = default;

  // The browser of the system, or the one a test installed.
  static WebPages& shared();
  // Installs `pages` (not owned); nullptr restores the system's.
  static void setSharedForTesting(WebPages* pages);

  // An absolute http(s) address with a host.
  static bool isWebAddress(const QUrl& url);
  // The address of a text, when the text is a web address (else an invalid QUrl).
  static QUrl webAddress(const QString& text);

  // Opens a web address; anything else is refused. False when nothing was opened (a
  // console line says why).
  virtual bool open(const QUrl& url);
};

// Records "open <address>" for each web address and opens nothing.
class FakeWebPages : public WebPages, public CallRecorder {
 public:
  bool open(const QUrl& url) override;
};

}  // namespace platform
