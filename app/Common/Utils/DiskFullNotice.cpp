#include "Common/Utils/DiskFullNotice.h"

#include <QCoreApplication>
#include <QTimer>

#include <atomic>

#include "Core/Localized.h"
#include "Core/UtilsWindow.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/DurableFile.h"
#include "platform/ui/Toast.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

namespace DiskFullNotice {
namespace {

// Asked for (by the first write that found no room), and shown.
std::atomic<bool> g_asked{false};
bool g_shown = false;  // main thread
Placement g_canShowOn;  // main thread

constexpr int kRetryMs = 500;

// On the top screen; before there is one where it can go, as soon as there is.
void show() {
  if (g_shown) return;
  platform::Window* window = currentWindow();
  platform::ViewController* top = window ? topViewController(window->rootViewController()) : nullptr;
  if (!top || (g_canShowOn && !g_canShowOn(top)) || !top->view()) {
    QTimer::singleShot(kRetryMs, QCoreApplication::instance(), show);
    return;
  }
  g_shown = true;
  platform::Toast::makeToast(top->view(), localized(QStringLiteral("disk_full")));
}

}  // namespace

void install(Placement canShowOn) {
  g_canShowOn = std::move(canShowOn);
  platform::DurableFile::setDiskFullObserver([] {
    if (!g_asked.exchange(true)) platform::Dispatch::main(show);
  });
}

void resetForTesting() {
  g_asked = false;
  g_shown = false;
}

}  // namespace DiskFullNotice
