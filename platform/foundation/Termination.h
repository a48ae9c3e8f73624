#pragma once
// How the process ends when it is asked to quit (its last window closes, SIGTERM or SIGINT
// arrives). What must reach the disk is written (the final writes: the settings, the event
// log), and the process ends right after, without joining a thread or tearing anything
// down: a stream still arriving, a transfer, a video pipeline, a worker busy for a while are
// the system's to take back, as a phone's would be. Waiting for them made a quit take
// seconds (the network stack alone waits up to 5 s for its transfer thread).
//
// A quit ends within kDeadlineMs of its start even when the main thread does not come back
// to its event loop (a long layout, work flooding its queue): a watchdog thread then runs
// the final writes itself and ends the process. A final write already running on the main
// thread is let finish first.

#include <functional>

namespace platform::Termination {

// From a quit's start to the watchdog taking over.
inline constexpr int kDeadlineMs = 500;

// Adds a final write. Final writes run whenever a quit writes: when the event loop is about
// to end, when the process ends, from the watchdog, and when the application object goes
// (a program that never quits, a test). So each must be idempotent and safe from any
// thread. Any thread.
void addFinalWrite(std::function<void()> write);
// Runs the final writes in the order they were added, one run at a time. Any thread.
void runFinalWrites();

// Starts the watchdog (once). Until it runs, beginQuit() arms nothing.
void startWatchdog();
// A quit has begun: the process ends within kDeadlineMs from now, whatever the main thread
// is doing. Async-signal-safe.
void beginQuit();

// Ends the process with `code`: the final writes, a short grace for what the global queue
// is still running (a picture being saved to the photo folder), then the end.
[[noreturn]] void endProcess(int code);

}  // namespace platform::Termination
