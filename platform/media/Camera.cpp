/*
 * Supplies capture screens with a source of frames and stills, either the machine's camera or a
 * scripted one. Camera::shared() picks the camera, makePickerController() asks its virtual
 * makeCaptureSource() for a source, and the new controller takes ownership of it. Both sources
 * post start-up failures to the main thread instead of emitting them inside start(), so callers
 * see start() return first.
 */
#include "platform/media/Camera.h"

#include <QPointer>

#include <atomic>
#include <mutex>

#include "platform/foundation/Dispatch.h"
#include "platform/media/CameraPickerController.h"
#include "platform/media/MediaModule.h"
#include "platform/media/VideoFrameRelay.h"

namespace platform {
namespace {

std::atomic<Camera*> g_override{nullptr};

// The machine's default camera through Qt Multimedia (the media module); viewfinder frames
// reach the main thread through a VideoFrameRelay.
class QtCaptureSource : public CaptureSource {
 public:
  QtCaptureSource() = default;

  ~QtCaptureSource() override {
    // The relay is cut off before the capture that feeds it is destroyed.
    relay_.detach();
    capture_.reset();
  }

  void start() override {
    QString why;
    const mediamodule::Module* module = mediamodule::load(&why);
    if (!module) {
      failLater(why);
      return;
    }
    // Built once and reused by later starts; its callbacks hold a raw this, which works because
    // this object owns the capture.
    if (!capture_) {
      mediamodule::CaptureEvents events;
      events.frame = relay_.input();
      events.captured = [this](const QImage& image) { emit captured(image); };
      events.error = [this](const QString& text) { fail(text); };
      events.readyForCapture = [this](bool ready) {
        if (ready && captureWanted_) {
          // Cleared before the still is taken, so one request gives one still however often
          // readiness is reported.
          captureWanted_ = false;
          takeStill();
        }
      };
      capture_ = module->makeCapture(std::move(events));
    }
    if (!capture_->start()) failLater(QStringLiteral("no camera"));
    else started_ = true;
  }

  void stop() override {
    if (capture_) capture_->stop();
  }

  void capture() override {
    if (!capture_ || !started_) {
      failLater(QStringLiteral("camera not started"));
      return;
    }
    if (capture_->isReadyForCapture())
      takeStill();
    else
      captureWanted_ = true;
  }

 private:
  void takeStill() {
    // Only an immediate refusal is handled here; the image itself arrives through the captured
    // event.
    if (!capture_->capture()) fail(capture_->errorString());
  }

  void fail(const QString& error) {
    // Only the first failure is emitted in the life of this source, even if several errors follow
    // from one cause.
    if (failed_) return;
    failed_ = true;
    emit failed(error);
  }

  void failLater(const QString& error) {
    QPointer<QtCaptureSource> self(this);
    Dispatch::main(this, [self, error] {
      if (self) self->fail(error);
    });
  }

  VideoFrameRelay relay_{this, [this](const QImage& frame, qint64) { emit frameReady(frame); }};
  std::unique_ptr<mediamodule::Capture> capture_;
  bool started_ = false;
  bool captureWanted_ = false;
  bool failed_ = false;
};

class ScriptedCaptureSource : public CaptureSource {
 public:
  // Holds its own copies, so changing the FakeCamera later affects only sources made afterwards.
  ScriptedCaptureSource(QImage photo, QString startError) : photo_(std::move(photo)), startError_(std::move(startError)) {}
  void start() override {
    later([this] {
      // A start error wins over the photo; with neither, start() emits nothing.
      if (!startError_.isEmpty())
        emit failed(startError_);
      else if (!photo_.isNull())
        emit frameReady(photo_);
    });
  }
  void stop() override {}
  void capture() override {
    later([this] {
      if (photo_.isNull())
        emit failed(QStringLiteral("no still scripted"));
      else
        emit captured(photo_);
    });
  }

 private:
  void later(std::function<void()> fn) { Dispatch::main(this, std::move(fn)); }
  QImage photo_;
  QString startError_;
};

}  // namespace

Camera& Camera::shared() {
  // Checked on each call, so an installed camera takes effect at once, but references obtained
  // earlier still point to the previous one.
  if (Camera* c = g_override.load()) return *c;
  static Camera machine;
  return machine;
}

void Camera::setSharedForTesting(Camera* c) { g_override.store(c); }

bool Camera::isAvailable() const {
  const mediamodule::Module* module = mediamodule::load(nullptr);
  return module && module->hasVideoInput();
}

AuthorizationStatus Camera::authorizationStatus() { return MediaAuthorization::shared().status(MediaKind::Camera); }

void Camera::requestAccess(std::function<void(bool)> handler) {
  MediaAuthorization::shared().request(MediaKind::Camera, [handler = std::move(handler)](AuthorizationStatus s) {
    // Every status other than Authorized is reported as false.
    if (handler) handler(s == AuthorizationStatus::Authorized);
  });
}

// Not virtual itself: a FakeCamera changes the screen's input by overriding makeCaptureSource().
CameraPickerController* Camera::makePickerController() { return new CameraPickerController(makeCaptureSource()); }

std::unique_ptr<CaptureSource> Camera::makeCaptureSource() { return std::make_unique<QtCaptureSource>(); }

std::unique_ptr<CaptureSource> FakeCamera::makeCaptureSource() {
  ++pickers_;
  return std::make_unique<ScriptedCaptureSource>(photo_, startError_);
}

}  // namespace platform
