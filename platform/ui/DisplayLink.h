#pragma once
// A per-frame callback on the main thread, as the screen refresh would give it: about 60
// times a second, on the shared scheduler (virtual time in tests). The callback gets the
// scheduler's monotonic time of the frame.

#include <QtGlobal>

#include <functional>
#include <memory>

namespace platform {

class Timer;

class DisplayLink {
 public:
  static constexpr qint64 kFrameMs = 16;

  using Callback = std::function<void(qint64 timestampMs)>;
  explicit DisplayLink(Callback callback);
  ~DisplayLink();  // stops the callbacks
  DisplayLink(const DisplayLink&) = delete;
  DisplayLink& operator=(const DisplayLink&) = delete;

  // Frames start after one frame interval. Starting a running link changes nothing.
  void start();
  // No frame is delivered after this, not even one already due.
  void invalidate();
  bool isRunning() const;

 private:
  Callback callback_;
  std::shared_ptr<Timer> timer_;
  std::shared_ptr<bool> alive_;
};

}  // namespace platform
