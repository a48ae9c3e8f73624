/*
 * Writes a crash report and ends the process: both handlers fill one static buffer, hand it to the
 * log's crash file and let the platform finish. The log is armed before the handlers go in, since
 * a crash can arrive as soon as they are installed.
 */
#include "Core/CrashHandler.h"

#include "Core/QNLog.h"
#include "platform/foundation/CrashCapture.h"

namespace {

// The crash text is built here, in static storage: nothing may be allocated in a handler.
char g_text[64 * 1024];

}  // namespace

namespace CrashHandler {

void install() { install(QNLog::shared()); }

void install(QNLog& log) {
  log.armCrashCapture();
  platform::CrashCapture::install({&CrashHandler::onSignal, &CrashHandler::onException});
}

void onSignal(int signal) {
  platform::CrashCapture::enterCrash(signal);
  const std::size_t length = platform::CrashCapture::writeStack(g_text, sizeof g_text);
  QNLog::writeCrashFromHandler(g_text, length);
  platform::CrashCapture::endBySignal(signal);
}

void onException(std::exception_ptr exception) {
  platform::CrashCapture::enterExceptionCrash();
  std::size_t length = platform::CrashCapture::writeException(exception, g_text, sizeof g_text);
  // The stack follows the exception text and gets only the room left: 1,000 bytes of text leave
  // 64,536.
  length += platform::CrashCapture::writeStack(g_text + length, sizeof g_text - length);
  QNLog::writeCrashFromHandler(g_text, length);
  platform::CrashCapture::endByException();
}

}  // namespace CrashHandler
