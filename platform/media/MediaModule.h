#pragma once
// Qt Multimedia as a loadable module: it brings the sound server's client and a dozen audio
// codec libraries with it, none of which a launch needs before its first picture. The camera
// loads the module when it first starts (the video player has a module of its own,
// VideoModule.h). Qt types cross between the module and the program (both use the same Qt
// libraries); no QObject does.

#include <QImage>
#include <QString>

#include <functional>
#include <memory>

namespace platform::mediamodule {

struct CaptureEvents {
  // Each viewfinder picture, upright, on the camera's thread.
  std::function<void(const QImage&)> frame;
  // Main thread.
  std::function<void(const QImage&)> captured;
  std::function<void(bool)> readyForCapture;
  std::function<void(const QString&)> error;
};

// The default camera with a still capture. Main thread.
class Capture {
 public:
  virtual ~Capture() = default;
  // False when the machine has no camera.
  virtual bool start() = 0;
  virtual void stop() = 0;
  virtual bool isReadyForCapture() const = 0;
  // False, with errorString(), when the still cannot be asked for.
  virtual bool capture() = 0;
  virtual QString errorString() const = 0;
};

struct Module {
  std::unique_ptr<Capture> (*makeCapture)(CaptureEvents events);
  bool (*hasVideoInput)();
};

// The one symbol the module exports.
inline constexpr const char* kEntryPoint = "pellora_media_module";
using EntryPoint = const Module* (*)();

// The module, loaded on first use; null with `error` when it cannot be. Main thread.
const Module* load(QString* error);

}  // namespace platform::mediamodule
