#pragma once
// The confirmation both history screens ask before deleting: "cancel" does nothing,
// "delete" runs `onDelete` once the alert has left the screen, unless `presenter` is gone.

#include <functional>

namespace platform {
class ViewController;
}

void presentHistoryDeleteAlert(platform::ViewController* presenter, std::function<void()> onDelete);
