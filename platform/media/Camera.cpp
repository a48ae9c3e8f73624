#include "platform/media/Camera.h"

#include <QCamera>
#include <QCameraDevice>
#include <QImageCapture>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QPointer>
#include <QTransform>
#include <QVideoFrame>
#include <QVideoSink>

#include <atomic>
#include <mutex>

#include "platform/foundation/Dispatch.h"
#include "platform/media/CameraPickerController.h"
#include "platform/media/VideoFrameRelay.h"

namespace platform {
namespace {

std::atomic<Camera*> g_override{nullptr};

// The machine's default camera through Qt Multimedia; viewfinder frames reach the main
// thread through a VideoFrameRelay.
class QtCaptureSource : public CaptureSource {
 public:
  QtCaptureSource() {
    session_.setImageCapture(&imageCapture_);
    session_.setVideoSink(&sink_);
    connect(&imageCapture_, &QImageCapture::imageCaptured, this, [this](int, const QImage& image) {
      emit captured(image);
    });
    connect(&imageCapture_, &QImageCapture::errorOccurred, this,
            [this](int, QImageCapture::Error, const QString& text) { fail(text); });
    connect(&imageCapture_, &QImageCapture::readyForCaptureChanged, this, [this](bool ready) {
      if (ready && captureWanted_) {
        captureWanted_ = false;
        takeStill();
      }
    });
    relay_.attach(sink_);
  }

  ~QtCaptureSource() override {
    relay_.detach();
    if (camera_) camera_->stop();
  }

  void start() override {
    const QCameraDevice device = QMediaDevices::defaultVideoInput();
    if (device.isNull()) {
      failLater(QStringLiteral("no camera"));
      return;
    }
    camera_ = std::make_unique<QCamera>(device);
    connect(camera_.get(), &QCamera::errorOccurred, this, [this](QCamera::Error error, const QString& text) {
      if (error != QCamera::NoError) fail(text.isEmpty() ? QStringLiteral("camera error") : text);
    });
    session_.setCamera(camera_.get());
    camera_->start();
  }

  void stop() override {
    if (camera_) camera_->stop();
  }

  void capture() override {
    if (!camera_) {
      failLater(QStringLiteral("camera not started"));
      return;
    }
    if (imageCapture_.isReadyForCapture())
      takeStill();
    else
      captureWanted_ = true;
  }

 private:
  void takeStill() {
    if (imageCapture_.capture() < 0) fail(imageCapture_.errorString());
  }

  void fail(const QString& error) {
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

  QMediaCaptureSession session_;
  QImageCapture imageCapture_;
  QVideoSink sink_;
  std::unique_ptr<QCamera> camera_;
  bool captureWanted_ = false;
  bool failed_ = false;
  VideoFrameRelay relay_{this, [this](const QImage& frame) { emit frameReady(frame); }};
};

class ScriptedCaptureSource : public CaptureSource {
 public:
  ScriptedCaptureSource(QImage photo, QString startError) : photo_(std::move(photo)), startError_(std::move(startError)) {}
  void start() override {
    later([this] {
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
  if (Camera* c = g_override.load()) return *c;
  static Camera machine;
  return machine;
}

void Camera::setSharedForTesting(Camera* c) { g_override.store(c); }

bool Camera::isAvailable() const { return !QMediaDevices::videoInputs().isEmpty(); }

AuthorizationStatus Camera::authorizationStatus() { return MediaAuthorization::shared().status(MediaKind::Camera); }

void Camera::requestAccess(std::function<void(bool)> handler) {
  MediaAuthorization::shared().request(MediaKind::Camera, [handler = std::move(handler)](AuthorizationStatus s) {
    if (handler) handler(s == AuthorizationStatus::Authorized);
  });
}

CameraPickerController* Camera::makePickerController() { return new CameraPickerController(makeCaptureSource()); }

std::unique_ptr<CaptureSource> Camera::makeCaptureSource() { return std::make_unique<QtCaptureSource>(); }

std::unique_ptr<CaptureSource> FakeCamera::makeCaptureSource() {
  ++pickers_;
  return std::make_unique<ScriptedCaptureSource>(photo_, startError_);
}

}  // namespace platform
