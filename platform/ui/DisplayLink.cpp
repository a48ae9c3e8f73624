#include "platform/ui/DisplayLink.h"

#include "platform/foundation/Scheduler.h"

namespace platform {

DisplayLink::DisplayLink(Callback callback) : callback_(std::move(callback)) {}

DisplayLink::~DisplayLink() { invalidate(); }

void DisplayLink::start() {
  if (isRunning()) return;
  // The flag outlives the link: a tick already queued when the link goes finds it false.
  alive_ = std::make_shared<bool>(true);
  std::weak_ptr<bool> alive = alive_;
  timer_ = Scheduler::shared().repeating(kFrameMs, [this, alive] {
    const auto flag = alive.lock();
    if (!flag || !*flag) return;
    // A copy: the callback may end the link's owner, and with it the link.
    const Callback callback = callback_;
    if (callback) callback(Scheduler::shared().monotonicMs());
  });
}

void DisplayLink::invalidate() {
  if (alive_) *alive_ = false;
  alive_.reset();
  if (timer_) timer_->invalidate();
  timer_.reset();
}

bool DisplayLink::isRunning() const { return timer_ && timer_->isValid(); }

}  // namespace platform
